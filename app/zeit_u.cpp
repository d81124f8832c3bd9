/*
 * Asks the user for a recording's start time and date in a dialog with fixed control positions. A
 * click on OK runs ButtonOKClick through Guarded; it lets ShapesPass judge both texts and closes
 * the dialog as accepted only when they pass. The texts stay in the two edit fields, unconverted.
 */
#include "app/zeit_u.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "app/handlerguard.h"
#include "app/label.h"
#include "app/programfont.h"

namespace {
QLabel* MakeLabel(QWidget* parent, const char* text, int x, int y, int h, bool bold) {
  auto* label = new TLabel(text, parent, x, y, h);
  if (bold) label->setFont(ProgramFont(13, true));
  return label;
}
}  // namespace

TForm2::TForm2(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Form2");
  setFont(ProgramFont());
  move(403, 171);
  resize(kOuterWidth, kOuterHeight);  // made the outer size once the frame is known
  Label1 = MakeLabel(this, "Start time:", 8, 32, 16, true);
  EditStartZeit = new QLineEdit(this);
  EditStartZeit->setGeometry(80, 32, 81, 21);
  Label3 = MakeLabel(this, "Recording start time hh:mm:ss", 176, 32, 13, false);
  Label2 = MakeLabel(this, "Date:", 40, 64, 16, true);
  EditDatum = new QLineEdit(this);
  EditDatum->setGeometry(80, 64, 81, 21);
  Label4 = MakeLabel(this, "Recording start date dd.mm.jjjj", 176, 72, 13, false);
  ButtonOK = new QPushButton("OK", this);
  ButtonOK->setGeometry(80, 96, 81, 25);
  // Neither default nor cancel button: Enter and Escape do not press it.
  ButtonOK->setAutoDefault(false);
  ButtonOK->setDefault(false);
  // Tab goes from the time to OK and only then to the date.
  setTabOrder(EditStartZeit, ButtonOK);
  setTabOrder(ButtonOK, EditDatum);
  connect(ButtonOK, &QPushButton::clicked, this, [this] { Guarded([this] { ButtonOKClick(); }); });
}

// Looks at length and separators only: 99:99:99 passes, 1:02:03 fails with its seven characters.
// The size is tested first, so a short text is never indexed past its end.
bool TForm2::ShapesPass(const QString& time, const QString& date) {
  bool timeOk = time.size() == 8 && time[2] == ':' && time[5] == ':';
  bool dateOk = date.size() == 10 && date[2] == '.' && date[5] == '.';
  return timeOk && dateOk;
}

void TForm2::ButtonOKClick() {
  if (!ShapesPass(EditStartZeit->text(), EditDatum->text())) {
    plat::ShowMessage("Eingabefehler");
    // The dialog stays open with both texts as typed.
    return;
  }
  accept();
}

void TForm2::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Deferred to the event loop, since the frame's size may not be known during the show event
  // itself. A frame taking 8 by 30 leaves a client area of 382 by 145.
  QTimer::singleShot(0, this, [this] {
    QSize frame = frameGeometry().size() - size();
    if (!frame.isEmpty()) resize(kOuterWidth - frame.width(), kOuterHeight - frame.height());
  });
}

void TForm2::keyPressEvent(QKeyEvent* event) {
  // A dialog would close on Escape; this one closes only by OK or its close box.
  if (event->key() == Qt::Key_Escape) return;
  QDialog::keyPressEvent(event);
}

#include "app/qtdialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStringList>

namespace {
QWidget* ActiveWindow() {
  return QApplication::activeWindow();
}
QString Title() {
  return QApplication::applicationDisplayName();
}

// More than a box can show on any screen; a longer text is cut here already, so that
// its layout costs no time.
constexpr int kMaxShownChars = 4000;
// What a window system's frame may add around a box before it is known.
constexpr QSize kFrameAllowance{16, 40};
const QChar kEllipsis(0x2026);
const QChar kBreakHere(0x200B);  // zero width space: a line may break there

// The first `n` characters, or one fewer where the n-th is the first half of a pair.
QString Left(const QString& text, int n) {
  if (n > 0 && n < text.size() && text[n].isLowSurrogate()) --n;
  return text.left(n);
}

// A run of characters without blanks, wider than `width`, may break where it reaches
// that width: Qt makes a box for such a run as wide as a small screen, and its frame
// then reaches beyond the screen.
QString Breakable(const QString& text, const QFontMetrics& metrics, int width) {
  QString out;
  int run = 0;
  for (QChar c : text) {
    int w = metrics.horizontalAdvance(c);
    run = c.isSpace() ? 0 : run + w;
    if (run > width && !c.isLowSurrogate()) {
      out += kBreakHere;
      run = w;
    }
    out += c;
  }
  return out;
}

// A message box that fits the screen it is shown on: text that is too long for it is
// cut, with an ellipsis, where the box reaches the screen's edge (Qt alone lets a box
// grow taller than any screen, its OK button out of reach). Its text is plain text,
// never markup, whatever a log line holds.
class ScreenMessageBox : public QMessageBox {
 public:
  ScreenMessageBox(const QString& text, QWidget* parent)
      : QMessageBox(QMessageBox::NoIcon, Title(), {}, QMessageBox::Ok, parent),
        text_(text.size() > kMaxShownChars ? Left(text, kMaxShownChars) + kEllipsis : text) {
    setTextFormat(Qt::PlainText);
    text_.replace(QChar(0), "\\0");  // a label would end the text there
  }

 protected:
  void showEvent(QShowEvent* event) override {
    QLabel* label = findChild<QLabel*>("qt_msgbox_label");
    setText(Breakable(text_, label ? label->fontMetrics() : fontMetrics(), Room().width() / 2));
    QMessageBox::showEvent(event);  // sizes the box for its text
    if (Fits()) return;
    CutToFit();
    adjustPosition(parentWidget());  // placed for the size it had before
  }

 private:
  QSize Room() const {
    QSize frame = (frameGeometry().size() - size()).expandedTo(kFrameAllowance);
    return screen()->availableGeometry().size() - frame;
  }
  bool Fits() const {
    QSize room = Room();
    return width() <= room.width() && height() <= room.height();
  }
  // The longest start of the text that fits, found by halving; each try lays the box
  // out again.
  void CutToFit() {
    const QString full = text();
    int fits = 0, tooLong = full.size();
    while (tooLong - fits > 1) {
      int mid = (fits + tooLong) / 2;
      setText(Left(full, mid) + kEllipsis);
      (Fits() ? fits : tooLong) = mid;
    }
    setText(Left(full, fits) + kEllipsis);
  }

  QString text_;
};
}  // namespace

void QtDialogs::ShowMessage(const std::string& text) {
  ScreenMessageBox box(QString::fromStdString(text), ActiveWindow());
  box.exec();
}

bool QtDialogs::Confirm(const std::string& caption, const std::string& text) {
  QMessageBox box(QMessageBox::Question, QString::fromStdString(caption),
                  QString::fromStdString(text), QMessageBox::NoButton, ActiveWindow());
  box.setTextFormat(Qt::PlainText);
  QPushButton* yes = box.addButton("&Ja", QMessageBox::YesRole);
  box.addButton("&Nein", QMessageBox::NoRole);
  box.exec();
  return box.clickedButton() == yes;
}

QString QtDialogs::QtFilter(const std::string& filter) {
  QStringList parts = QString::fromStdString(filter).split('|');
  QStringList entries;
  for (int i = 0; i + 1 < parts.size(); i += 2)
    entries << parts[i] + " (" + QString(parts[i + 1]).replace(';', ' ') + ")";
  return entries.join(";;");
}

bool QtDialogs::ChooseFile(const plat::FileDialogOptions& options, std::string& fileName) {
  QFileDialog dialog(ActiveWindow());
  dialog.setNameFilter(QtFilter(options.filter));
  dialog.setAcceptMode(options.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // The open dialog accepts names of files that do not exist; opening them reports it.
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  if (!fileName.empty()) dialog.selectFile(QString::fromStdString(fileName));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  fileName = dialog.selectedFiles().first().toStdString();
  // As the program's dialogs always have: the chosen folder becomes the current
  // directory, where the live log is created.
  QDir::setCurrent(QFileInfo(dialog.selectedFiles().first()).absolutePath());
  return true;
}

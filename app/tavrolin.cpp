#include "app/tavrolin.h"

#include "gridwatch/gridwatch.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTimer>

#include "app/deferredmessages.h"
#include "app/edit.h"
#include "app/framepacer.h"
#include "app/handlerguard.h"
#include "app/image.h"
#include "app/label.h"
#include "app/panel.h"
#include "app/programfont.h"
#include "app/settingsplace.h"
#include "app/spinedit.h"
#include "app/windowbounds.h"
#include "chart/chartexport.h"
#include "gridwatch/gridwatch.h"
#include "publish/mqttpublisher.h"

TForm1* Form1 = nullptr;
TForm2* Form2 = nullptr;

namespace {
constexpr int kPanelHeight = 62;

QLabel* MakeLabel(QWidget* parent, const char* text, int x, int y, int h) {
  return new TLabel(text, parent, x, y, h);
}

TEdit* MakeEdit(QWidget* parent, int x, int y, int w, int h) {
  auto* edit = new TEdit(parent);
  edit->setGeometry(x, y, w, h);
  return edit;
}
}  // namespace

TForm1::TForm1(std::string exeDir, QWidget* parent)
    : QWidget(parent),
      LiveMessages(new DeferredMessages(this)),
      Pacer(new FramePacer(this)),
      exeDir_(std::move(exeDir)) {
  setWindowTitle("Tavrolin");
  setFont(ProgramFont());
  CreateControls();
  WireComm1();
  WireTicker();
  setMinimumSize(kMinClientSize);
  ApplyOuterBounds();
  WireEvents();
  Guarded([this] { FormCreate(); });
}

TForm1::~TForm1() {
  FormDestroy();
}

void TForm1::CreateControls() {
  Image1 = new TImage(this);
  Panel1 = new TPanel(this);
  QWidget* p = Panel1;
  Label1 = MakeLabel(p, "Received:", 8, 12, 13);
  Label3 = MakeLabel(p, "Tavrolin:", 8, 32, 13);
  Label2 = MakeLabel(p, "X-Value:", 192, 12, 13);
  Label9 = MakeLabel(p, "Date:", 325, 10, 13);
  Label7 = MakeLabel(p, "Start time:", 325, 38, 13);
  Label4 = MakeLabel(p, "XMax:", 456, 10, 13);
  Label5 = MakeLabel(p, "Offset:", 456, 38, 13);
  Label6 = MakeLabel(p, "Hours", 536, 8, 13);
  Label8 = MakeLabel(p, "Hours", 536, 40, 13);
  EditFrequenz = MakeEdit(p, 96, 32, 57, 21);
  EditRxData = MakeEdit(p, 96, 8, 89, 21);
  EditStartZeit = MakeEdit(p, 376, 34, 73, 21);
  EditXZeit = MakeEdit(p, 232, 8, 73, 21);
  SpinEditXMax = new TSpinEdit(1, 50, 5, p);
  SpinEditXMax->setGeometry(488, 5, 41, 22);
  Speichern = new QPushButton("Save bmp", p);
  Speichern->setGeometry(656, 8, 81, 25);
  StartButt = new QPushButton("Start", p);
  StartButt->setGeometry(576, 8, 73, 25);
  ComboPort = new TPortCombo(p);
  ComboPort->setGeometry(752, 8, 65, 21);
  RadioSeriell = new QRadioButton("Serial interface", p);
  RadioSeriell->setGeometry(848, 8, 113, 17);
  RadioDatei = new QRadioButton("Read data from file", p);
  RadioDatei->setGeometry(848, 32, 137, 17);
  // One group, but both may be unchecked (the settings file can say so), which Qt's
  // own exclusive groups do not allow.
  RadioSeriell->setAutoExclusive(false);
  RadioDatei->setAutoExclusive(false);
  RadioDatei->setChecked(true);
  SpinOffset = new TSpinEdit(0, 50, 0, p);
  SpinOffset->setGeometry(488, 34, 41, 22);
  EditDatum = MakeEdit(p, 376, 8, 73, 21);

  QWidget* order[] = {EditFrequenz, EditRxData, EditStartZeit, EditXZeit,  SpinEditXMax, Speichern,
                      StartButt,    ComboPort,  RadioSeriell,  RadioDatei, SpinOffset,   EditDatum};
  for (size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);
}

// Comm1's line is set up by the live recorder's port (live/commport.h); its events
// come here.
void TForm1::WireComm1() {
  Comm1.OnRxChar = [this](TObject* sender, int count) { Comm1RxChar(sender, count); };
  Comm1.OnDeviceLost = [this](TObject*, const ECommError& e) { Comm1DeviceLost(e.what()); };
  Comm1.OnHandlerError = [this](TObject*, std::exception_ptr e) {
    LiveMessages->Post(ExceptionMessage(e));
  };
}

// Once a second the live recorder tries a lost device again and lets its log reach the
// disk; between seconds the window sleeps.
void TForm1::WireTicker() {
  LiveTicker = new QTimer(this);
  LiveTicker->setInterval(LiveRecorder::kTickMs);
  connect(LiveTicker, &QTimer::timeout, this, [this] { Guarded([this] { Live.Tick(); }); });
  LiveTicker->start();
}

void TForm1::WireEvents() {
  connect(StartButt, &QPushButton::clicked, this,
          [this] { Guarded([this] { StartButtClick(); }); });
  connect(Speichern, &QPushButton::clicked, this,
          [this] { Guarded([this] { SpeichernClick(); }); });
  connect(SpinEditXMax, &TSpinEdit::changed, this,
          [this] { Guarded([this] { SpinEditXMaxChange(); }); });
  connect(SpinOffset, &TSpinEdit::changed, this,
          [this] { Guarded([this] { SpinOffsetChange(); }); });
  connect(RadioSeriell, &QRadioButton::toggled, this, [this](bool on) {
    if (on) RadioDatei->setChecked(false);
  });
  connect(RadioDatei, &QRadioButton::toggled, this, [this](bool on) {
    if (on) RadioSeriell->setChecked(false);
  });
  // A click on the selected button leaves it selected, as radio buttons do.
  for (QRadioButton* radio : {RadioSeriell, RadioDatei})
    connect(radio, &QRadioButton::clicked, this, [radio](bool on) {
      if (!on) radio->setChecked(true);
    });
  connect(ComboPort, qOverload<int>(&QComboBox::activated), this,
          [this](int index) { comboIndex_ = index; });
  connect(ComboPort->lineEdit(), &QLineEdit::textEdited, this, [this] { comboIndex_ = -1; });
}

void TForm1::resizeEvent(QResizeEvent*) {
  LayOutChildren();
}

// The panel sits at the bottom, full width; the image fills the rest of the client area.
void TForm1::LayOutChildren() {
  Panel1->setGeometry(0, height() - kPanelHeight, width(), kPanelHeight);
  Image1->setGeometry(0, 0, width(), std::max(0, height() - kPanelHeight));
}

void TForm1::FormCreate() {
  ExeDir = exeDir_.empty() ? QCoreApplication::applicationDirPath().toStdString() : exeDir_;
  if (ExeDir.back() != '/') ExeDir += '/';
  // Only a folder that exists and refuses writing sends the settings elsewhere; any other
  // trouble is reported when the file is written.
  const QFileInfo exeFolder(QString::fromStdString(ExeDir));
  SettingsDir = SettingsFolder(
      ExeDir, !exeFolder.exists() || exeFolder.isWritable(),
      QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString());
  if (SettingsDir != ExeDir) QDir().mkpath(QString::fromStdString(SettingsDir));
  ReadSettings();
  S.XMax = SpinEditXMax->Value();
  S.ChartBmpExists = false;
  StartPublishing();
  StartGridWatch();
  // Dates are written and read as dd.mm.yyyy and times as hh:mm:ss from here on
  // (platform/datetime.h); the decimal separator stays the user's.
}

void TForm1::closeEvent(QCloseEvent* event) {
  outer_ = frameGeometry();  // kept for the settings, written after the window is gone
  Guarded([this] { FormClose(); });
  event->accept();
}

void TForm1::FormClose() {
  LiveTicker->stop();  // no device is tried again once the window is closing
  if (Comm1.Enabled()) Comm1.Close();
  // A pass drawing between its lines stops before the chart it draws on goes.
  Replay.EndRunningPass();
  S.ChartBmp.reset();
}

void TForm1::FormDestroy() {
  if (destroyed_) return;
  destroyed_ = true;
  Guarded([this] { StopGridWatch(); });
  Guarded([this] { StopPublishing(); });
  // The settings are written even when the log cannot be.
  Guarded([this] { Live.FileClose(); });
  Guarded([this] { WriteSettings(); });
}

void TForm1::SpeichernClick() {
  // After a save the next point starts a new line rather than joining the caption's end.
  if (chart::SaveChartImage(S.ChartBmp.get(), S.StartDate, S.StartHour, SaveDialog1.FileName))
    S.PenUp = true;
}

int TForm1::ComboPortItemIndex() const {
  return comboIndex_;
}

void TForm1::SetComboPortItemIndex(int index) {
  if (index < 0 || index >= TPortCombo::kComPorts) {
    comboIndex_ = -1;  // nothing selected; the field keeps its text
    return;
  }
  comboIndex_ = index;
  ComboPort->setCurrentIndex(index);
  ComboPort->setEditText(ComboPort->itemText(index));
}

// Outer bounds: Qt places a window by its frame but sizes it by its client area, so
// the frame's extra size is taken off; before the window system has framed the window
// that extra is 0 and the bounds are applied again once it is known.
QRect TForm1::OuterBounds() const {
  return isVisible() ? frameGeometry() : outer_;
}

void TForm1::SetOuterLeft(int left) {
  outer_.moveLeft(WithinReach(left)), ApplyOuterBounds();
}
void TForm1::SetOuterTop(int top) {
  outer_.moveTop(WithinReach(top)), ApplyOuterBounds();
}
void TForm1::SetOuterWidth(int width) {
  outer_.setWidth(WithinReach(width)), ApplyOuterBounds();
}
void TForm1::SetOuterHeight(int height) {
  outer_.setHeight(WithinReach(height)), ApplyOuterBounds();
}

int TForm1::FirstOuterWidth() const {
  constexpr int kMarginAndFrame = 16;
  return std::max(600, Panel1->childrenRect().right() + 1 + kMarginAndFrame);
}

// A client area below the window's minimum size (a width or height too small to be
// seen, even 0 or less) is raised to it, and the bounds then hold the size it has.
void TForm1::ApplyOuterBounds() {
  QSize extra = isVisible() ? frameGeometry().size() - size() : QSize(0, 0);
  QSize client = (outer_.size() - extra).expandedTo(minimumSize());
  move(outer_.topLeft());
  resize(client);
  outer_.setSize(client + extra);
  LayOutChildren();  // a hidden window gets its resize event only when shown
}

void TForm1::KeepOnScreen() {
  outer_ = KeptOnScreens(outer_, ApplicationScreens());
  ApplyOuterBounds();
}

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The frame is known only some moments after the window is first shown.
  for (int ms : {0, 100, 500})
    QTimer::singleShot(ms, this, [this] {
      if (framed_ || frameGeometry().size() == size()) return;
      framed_ = true;
      ApplyOuterBounds();
    });
}

// The window's handlers of live recording and replay, and its part as the recorder's
// view: the rules are the live recorder's and the replayer's; here they meet the
// controls.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "app/deferredmessages.h"
#include "app/framepacer.h"
#include "app/image.h"
#include "app/spinedit.h"
#include "app/tavrolin.h"
#include "app/zeit_u.h"
#include "platform/errors.h"
#include "platform/system.h"

void TForm1::StartButtClick() {
  StartButtSerialPart();
  StartButtFilePart();
}

void TForm1::StartButtSerialPart() {
  if (!RadioSeriell->isChecked()) return;
  if (Live.Recording()) {
    StopRecording();
    return;
  }
  const std::string device = ComboPort->currentText().toStdString();
  PublishFor(device);
  try {
    Live.Start(device);
  } catch (const ECommError& e) {
    // The port's own text stays; a line below says which device and why.
    if (e.ErrorCode <= 0) throw;
    throw plat::Exception(e.what() + std::string("\n") +
                          plat::sys::DeviceErrorText(device, e.ErrorCode));
  }
}

void TForm1::StartButtFilePart() {
  if (!RadioDatei->isChecked()) return;
  // A click that arrives while a pass is drawing (between its lines) is ignored: two
  // passes must never read one file at the same time.
  if (Replay.PassRunning()) return;
  if (!OpenDialog1.Execute()) return;
  Replay.Choose(OpenDialog1.FileName);
  ReplayPass([this] { Replay.SetOffsetHours(SpinOffset->Value()); });
}

void TForm1::SpinEditXMaxChange() {
  S.XMax = SpinEditXMax->Value();
  if (!RadioDatei->isChecked()) return;
  Replay.Redraw();
}

void TForm1::SpinOffsetChange() {
  if (!RadioDatei->isChecked()) return;
  Replay.SetOffsetHours(SpinOffset->Value());
  Replay.Redraw();
}

void TForm1::Comm1RxChar(TObject*, int Count) {
  DeferredMessages::Holder hold(*LiveMessages);
  Live.RxChar(Count);
}

void TForm1::FileOpen() {
  Live.FileOpen();
}
void TForm1::FileClose() {
  Live.FileClose();
}
void TForm1::StopRecording() {
  Live.Stop();
}
void TForm1::Comm1DeviceLost(const std::string& reason) {
  Live.DeviceLost(reason);
}

void TForm1::StartZeitLesen() {
  Replay.StartZeitLesen();
}
void TForm1::BildZeichnen() {
  Replay.BildZeichnen();
}
void TForm1::ReplayPass(const std::function<void()>& between) {
  Replay.Pass(between);
}

void TForm1::SetValues() {
  NewChart(S, Image1->width(), Image1->height());
}

void TForm1::CopyChartToImage() {
  if (S.ChartBmp) Image1->Draw(*S.ChartBmp);
}

namespace {
// A field is set only when its text changes: setting lays the text out and repaints it,
// and most received lines leave some fields as they were.
void SetText(TEdit* edit, const std::string& text) {
  edit->ShowText(QString::fromStdString(text));
}
}  // namespace

void TForm1::ShowReceived(const std::string& text) {
  SetText(EditRxData, text);
}
void TForm1::ShowXValue(const std::string& text) {
  SetText(EditXZeit, text);
}
void TForm1::ShowFrequency(const std::string& text) {
  SetText(EditFrequenz, text);
}
void TForm1::ShowStartTime(const std::string& text) {
  SetText(EditStartZeit, text);
}
void TForm1::ShowDate(const std::string& text) {
  SetText(EditDatum, text);
}
void TForm1::ShowRecording(bool recording) {
  StartButt->setText(recording ? "Stop" : "Start");
}
ChartSize TForm1::ChartArea() {
  return {Image1->width(), Image1->height()};
}
void TForm1::ChartReady(const chart::TBitmap& chart) {
  Image1->Draw(chart);
}
void TForm1::Report(const std::string& text) {
  LiveMessages->Post(text);
}
void TForm1::ProcessMessages() {
  Pacer->PaintHeldIfDue();
  // Looking for pending messages costs a system call, and a replay pass comes here after
  // every line: they are processed at most once a millisecond, far within a frame.
  constexpr qint64 kInterval = 1'000'000;  // ns
  if (messagesLooked_.isValid() && messagesLooked_.nsecsElapsed() < kInterval) return;
  QApplication::processEvents();
  messagesLooked_.start();
}
// The status stays in the caption; the received field shows it until the next value.
void TForm1::ShowStatus(const std::string& text) {
  setWindowTitle(text.empty() ? QString("Tavrolin") : "Tavrolin - " + QString::fromStdString(text));
  if (!text.empty()) SetText(EditRxData, text);
}

void TForm1::AskStartTime(std::string& date, std::string& time) {
  plat::CurrentDialogs().ShowModal(*Form2);
  date = Form2->EditDatum->text().toStdString();
  time = Form2->EditStartZeit->text().toStdString();
}

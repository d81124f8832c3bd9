#include "live/liverecorder.h"

#include <algorithm>
#include <vector>

#include "live/decode.h"
#include "platform/arith.h"
#include "platform/numtext.h"

namespace {
constexpr size_t kMaxLine = 16;  // a longer line is emptied at its 17th character
}

std::string LogFileNameFor(const std::string& date, const std::string& time) {
  return "NetzLog_" + date.substr(6, 4) + date.substr(3, 2) + date.substr(0, 2) + "_" +
         time.substr(0, 2) + time.substr(3, 2) + time.substr(6, 2) + ".txt";
}

LiveRecorder::LiveRecorder(RecorderState& s, RecorderView& view, Port& port)
    : s_(s), view_(view), port_(port) {}

void LiveRecorder::Start(const std::string& deviceName) {
  FileOpen();
  port_.Open(deviceName);
  s_.XValue = 0;
  view_.ShowRecording(true);
  Tell(RecordingStatus::Recording);
}

void LiveRecorder::Stop() {
  port_.Close();
  view_.ShowRecording(false);
  FileClose();
  Tell(RecordingStatus::Stopped);
}

void LiveRecorder::RemoveObserver(RecordingObserver* observer) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

void LiveRecorder::Tell(RecordingStatus status) {
  for (RecordingObserver* o : observers_) o->StatusChanged(status);
}

void LiveRecorder::DeviceLost(const std::string& reason) {
  if (!port_.IsOpen()) return;
  std::string device = port_.DeviceName();
  try {
    Stop();
  } catch (const std::exception& e) {
    view_.Report(e.what());
  }
  view_.Report("The connection to " + device + " was lost (" + reason +
               "). Recording has stopped; the log file " + logFileName_ +
               " holds every value received until then.");
}

void LiveRecorder::FileOpen() {
  // A log still open (a Start whose port failed to open) is ended first, so that none
  // of its buffered lines are lost.
  FileClose();
  std::string t = plat::TimeToStr(plat::Time());
  std::string d = plat::DateToStr(plat::Date());
  logFileName_ = LogFileNameFor(d, t);
  s_.StartDate = plat::Date();
  s_.StartTime = plat::Time();
  view_.ShowStartTime(plat::TimeToStr(plat::Time()));
  s_.StartHour = plat::StrToInt(t.substr(0, 2));
  xOrigin_ = static_cast<double>(plat::Date() + s_.StartHour / 24.0L);
  ChartSize area = view_.ChartArea();
  NewChart(s_, area.width, area.height);
  view_.ShowDate(plat::DateToStr(s_.StartDate));
  dataFile_.Assign(logFileName_);
  dataFile_.Rewrite();
  dataFile_.WriteLine(plat::DateToStr(plat::Date()) + " " + plat::TimeToStr(plat::Time()));
  logOpen_ = true;
  s_.PenUp = true;
}

void LiveRecorder::FileClose() {
  if (!logOpen_) return;
  dataFile_.Flush();
  dataFile_.Close();
  logOpen_ = false;
}

void LiveRecorder::RxChar(int count) {
  const int size = port_.ReadBufSize();
  // The buffer is kept from call to call: a line arrives many times a second.
  if (readBuffer_.size() < static_cast<size_t>(size)) readBuffer_.resize(static_cast<size_t>(size));
  char* const buffer = readBuffer_.data();
  bool drawn = false;
  // More than a buffer's worth waiting is read in turns, so reception never stalls.
  for (int remaining = count; remaining > 0;) {
    int n;
    try {
      n = port_.Read(buffer, std::min(remaining, size));
    } catch (const std::exception& e) {
      view_.Report(e.what());
      break;
    }
    if (n == -1) {
      view_.Report("Error reading incoming data...");
      break;
    }
    if (n == 0) break;
    drawn |= TakeBytes(buffer, n);
    remaining -= n;
  }
  // The chart is shown once all lines of this call are drawn.
  if (drawn && s_.ChartBmp) view_.ChartReady(*s_.ChartBmp);
  view_.ProcessMessages();
}

bool LiveRecorder::TakeBytes(const char* bytes, int count) {
  bool drawn = false;
  for (int k = 0; k < count; ++k) drawn |= TakeReceivedByte(bytes[k]);
  return drawn;
}

bool LiveRecorder::TakeReceivedByte(char c) {
  if (c == '\r') return false;
  if (c != '\n') {
    rxLine_ += c;
    if (rxLine_.size() > kMaxLine) rxLine_.clear();
    return false;
  }
  std::string line;
  line.swap(rxLine_);
  if (line.size() != 5) return false;
  // An error in one line is reported and reception goes on with the next.
  try {
    return TakeMeasurementLine(line);
  } catch (const std::exception& e) {
    view_.Report(e.what());
    return false;
  }
}

bool LiveRecorder::TakeMeasurementLine(const std::string& line) {
  plat::TDateTime today = plat::Date();
  if (today != lastDate_) {
    FileClose();
    FileOpen();
  }
  lastDate_ = today;
  std::string value = plat::Trim(line);
  view_.ShowReceived(plat::TimeToStr(plat::Time()) + " " + value);
  plat::Extended date = plat::Date();
  plat::Extended now = date + plat::Time();
  s_.XValue = static_cast<double>((now - xOrigin_) * 24);
  view_.ShowXValue(plat::FormatFixed(s_.XValue, 8, 4));
  s_.Frequency = PeriodToFrequency(value);
  view_.ShowFrequency(plat::FormatFixed(s_.Frequency, 7, 3));
  bool accepted = GateAndDraw(s_, s_.XValue);
  // The value counts as decoded even if the log cannot take it.
  s_.PrevFrequency = s_.Frequency;
  if (!accepted) return false;
  dataFile_.WriteLine(value);
  for (RecordingObserver* o : observers_)
    o->ValueAccepted(static_cast<double>(now), value, s_.Frequency);
  return true;
}

#include "live/liverecorder.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "live/decode.h"
#include "platform/arith.h"
#include "platform/numtext.h"
#include "platform/system.h"

namespace {
constexpr size_t kMaxLine = 16;  // a longer line is emptied at its 17th character
}

std::string LogFileNameFor(const std::string& date, const std::string& time) {
  return "NetzLog_" + date.substr(6, 4) + date.substr(3, 2) + date.substr(0, 2) + "_" +
         time.substr(0, 2) + time.substr(3, 2) + time.substr(6, 2) + ".txt";
}

LiveRecorder::LiveRecorder(RecorderState& s, RecorderView& view, Port& port)
    : s_(s), view_(view), port_(port) {}

void LiveRecorder::SetLogFolder(const std::string& folder) {
  logFolder_ = folder;
  folder_.clear();
}

// The folder is resolved once, so that a later change of the current folder moves
// no log.
std::string LiveRecorder::Folder() {
  if (folder_.empty()) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path path =
        logFolder_.empty() ? fs::current_path(ec) : fs::absolute(fs::u8path(logFolder_), ec);
    folder_ = ec ? logFolder_ : path.u8string();
  }
  return folder_;
}

void LiveRecorder::Start(const std::string& deviceName) {
  folder_.clear();  // the current folder of this Start
  FileOpen();
  try {
    port_.Open(deviceName);
  } catch (...) {
    // A Start that fails leaves nothing behind: no port open half-way, no log that
    // would be read as a recording.
    port_.Close();
    FileClose();
    throw;
  }
  lastDate_ = s_.StartDate;  // the first value goes into the log just begun
  deviceName_ = deviceName;
  opened_ = port_.Look(deviceName);
  armed_ = true;
  waiting_ = false;
  s_.XValue = 0;
  clockWatch_.Begin(plat::ReadClock());
  view_.ShowRecording(true);
  view_.ShowStatus("");
  view_.Note("recording from " + deviceName + " into " + logFileName_);
  Tell(RecordingStatus::Recording);
  sync_ = plat::ClockSync::Unknown;  // said anew for each recording
  LookAtClockSync();
}

void LiveRecorder::Stop() {
  End("");
}

// Closes the port, then the log. `why` says why the recording ended by itself; "" for
// a Stop.
void LiveRecorder::End(const std::string& why) {
  port_.Close();
  armed_ = waiting_ = false;
  view_.ShowRecording(false);
  FileClose();
  view_.SetClockNote("");
  view_.ShowStatus(why);
  log_.ReportLoss();
  if (why.empty()) {
    view_.Note("stopped");
    Tell(RecordingStatus::Stopped);
  } else {
    view_.Note(why);
    for (RecordingObserver* o : observers_) o->RecordingEnded(why);
  }
}

void LiveRecorder::RemoveObserver(RecordingObserver* observer) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

void LiveRecorder::Tell(RecordingStatus status) {
  for (RecordingObserver* o : observers_) o->StatusChanged(status);
}

void LiveRecorder::DeviceLost(const std::string& reason) {
  if (!port_.IsOpen() || !armed_) return;
  rxLine_.clear();  // a line cut by the loss is no measurement
  if (NeverBack(opened_)) {
    End("the other end of " + opened_.leadsTo +
        " closed; a pseudo-terminal is not opened again, since its number goes to the next "
        "terminal opened");
    return;
  }
  port_.Close();
  FileClose();
  waiting_ = true;
  toldOther_ = false;
  lostAt_ = plat::Now();
  std::string at = plat::TimeToStr(lostAt_);
  view_.ShowStatus("waiting for " + deviceName_ + " since " + at);
  view_.Note("lost " + deviceName_ + " at " + at + " (" + plat::Trim(reason) +
             "); trying it again every second");
  Tell(RecordingStatus::WaitingForDevice);
}

void LiveRecorder::Tick() {
  try {
    if (armed_ && !waiting_) LookAtClockSync();  // a wait for the device costs no more
    if (waiting_) TryDevice();
    if (armed_ && !waiting_ && !log_.IsOpen() && log_.Failing()) {
      ContinueLog();  // the log could not be created: try again
      if (log_.IsOpen()) view_.Note("new log " + logFileName_);
    } else if (log_.Tick() && armed_ && !waiting_)
      LogAfterGap();
  } catch (const std::exception& e) {
    view_.Report(e.what());
  }
}

// Said when it begins and when it ends, and added to the status while it lasts; looked
// at while lines can come.
void LiveRecorder::LookAtClockSync() {
  const plat::ClockSync now = plat::ClockSyncState();
  const plat::ClockSync before = std::exchange(sync_, now);
  if (now == before) return;
  const bool unsynced = now == plat::ClockSync::NotSynchronised;
  view_.SetClockNote(unsynced ? kNotSynchronisedText : "");
  if (unsynced)
    TellClock(kNotSynchronisedText);
  else if (before == plat::ClockSync::NotSynchronised && now == plat::ClockSync::Synchronised)
    TellClock(kSynchronisedText);
}

void LiveRecorder::TellClock(const std::string& text) {
  view_.Note(text);
  for (RecordingObserver* o : observers_) o->ClockNoted(text);
}

// The values before the step keep their instants; the next one is marked with its new
// one. A step back before the log's start ends the log as midnight does, so that no log
// goes back in time.
void LiveRecorder::ClockStepped(int64_t step, plat::TDateTime local) {
  const std::string text = StepText(step);
  view_.ShowStatus(text);
  TellClock(text);
  log_.MarkNext();
  if (log_.IsOpen() && local < logStart_) lastDate_ = 0;  // a new log and a fresh chart
}

// The name is opened anew each time, so a device that comes back as another node
// behind the same name (a symlink in /dev/serial/by-id) is found.
void LiveRecorder::TryDevice() {
  const DeviceSight now = port_.Look(deviceName_);
  const DeviceReturn seen = CompareSights(opened_, now);
  if (seen == DeviceReturn::NotTheDevice) TellNotTheDevice(now);
  if (seen != DeviceReturn::Back) return;
  try {
    port_.Open(deviceName_);
  } catch (const std::exception&) {
    port_.Close();  // an open that failed half-way
    return;
  }
  opened_ = port_.Look(deviceName_);
  waiting_ = false;
  ContinueLog();
  std::string lost = plat::TimeToStr(lostAt_);
  std::string back = plat::TimeToStr(plat::Now());
  view_.ShowStatus(deviceName_ + " back at " + back + " after a loss at " + lost);
  view_.Note(deviceName_ + " back at " + back + " (lost at " + lost + "); recording into " +
             logFileName_);
  Tell(RecordingStatus::Recording);
}

// Once a wait: the name is there again but may lead to someone else's terminal.
void LiveRecorder::TellNotTheDevice(const DeviceSight& now) {
  if (std::exchange(toldOther_, true)) return;
  view_.ShowStatus("waiting for " + deviceName_ + " since " + plat::TimeToStr(lostAt_) +
                   " (it leads to " + now.leadsTo + ", maybe another program's terminal)");
  view_.Note("not opening " + deviceName_ + ": it leads to " + now.leadsTo +
             ", a pseudo-terminal that may be another program's by now; it is opened once a "
             "link made anew leads to the device");
}

// Values lost to a failing disk leave a gap: the values after it go into a new log, so
// that its header gives them their true time. A log that holds no value yet has a header
// from before the gap and is replaced.
void LiveRecorder::LogAfterGap() {
  FileClose();  // removed when it holds no value
  ContinueLog();
  view_.Note("new log " + logFileName_ + " after the gap");
}

// A log begun in the middle of a recording: on another day than the last line's with a
// fresh chart, as at a change of date; on the same day the chart goes on with its pen
// lifted. A log that cannot be created leaves the values counted until Tick can create
// one.
void LiveRecorder::ContinueLog() {
  plat::TDateTime today = plat::Date();
  try {
    if (today != lastDate_)
      FileOpen();
    else
      OpenLogFile();
  } catch (const std::exception& e) {
    log_.CannotOpen(e);
  }
  lastDate_ = today;
}

void LiveRecorder::FileOpen() {
  // A log still open is ended first, so that none of its buffered lines are lost.
  FileClose();
  std::string t = plat::TimeToStr(plat::Time());
  s_.StartDate = plat::Date();
  s_.StartTime = plat::Time();
  view_.ShowStartTime(plat::TimeToStr(plat::Time()));
  s_.StartHour = plat::StrToInt(t.substr(0, 2));
  xOrigin_ = static_cast<double>(plat::Date() + plat::Extended(s_.StartHour) / 24);
  ChartSize area = view_.ChartArea();
  NewChart(s_, area.width, area.height);
  view_.ShowDate(plat::DateToStr(s_.StartDate));
  OpenLogFile();
}

void LiveRecorder::OpenLogFile() {
  std::string t = plat::TimeToStr(plat::Time());
  std::string d = plat::DateToStr(plat::Date());
  logFileName_ = LogFileNameFor(d, t);
  std::string folder = Folder();
  const bool separated =
      !folder.empty() && plat::sys::LastPathSeparator(folder) == folder.size() - 1;
  const std::string header = d + " " + t;
  logStart_ = plat::StrToDate(d) + plat::StrToTime(t);
  log_.Open(folder + (separated || folder.empty() ? "" : "/") + logFileName_, header);
  const std::string& path = log_.Name();
  size_t sep = plat::sys::LastPathSeparator(path);
  logFileName_ = sep == std::string::npos ? path : path.substr(sep + 1);
  s_.PenUp = true;
  for (RecordingObserver* o : observers_) o->LogStarted(logFileName_, header);
}

void LiveRecorder::FileClose() {
  log_.Close();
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
  if (line.size() != 5) {
    if (!line.empty()) Refused(RefusedLine::Unreadable);
    return false;
  }
  // An error in one line is reported and reception goes on with the next.
  try {
    return TakeMeasurementLine(line);
  } catch (const std::exception& e) {
    view_.Report(e.what());
    return false;
  }
}

void LiveRecorder::Refused(RefusedLine why) {
  for (RecordingObserver* o : observers_) o->ValueRefused(why);
}

bool LiveRecorder::TakeMeasurementLine(const std::string& line) {
  // One reading of the clocks gives the line its moment.
  const plat::ClockReading at = plat::ReadClock();
  const plat::LocalTime& t = at.local;
  const plat::TDateTime today = plat::EncodeDate(t.year, t.month, t.day);
  const plat::TDateTime timeOfDay = plat::EncodeTime(t.hour, t.minute, t.second, t.msec);
  if (const int64_t step = clockWatch_.Step(at)) ClockStepped(step, today + timeOfDay);
  if (today != lastDate_) {
    std::string before = logFileName_;
    FileClose();
    ContinueLog();
    if (logFileName_ != before) view_.Note("new log " + logFileName_);
  }
  std::string value = plat::Trim(line);
  view_.ShowReceived(plat::TimeToStr(timeOfDay) + " " + value);
  plat::Extended now = plat::Extended(today) + timeOfDay;
  s_.XValue = static_cast<double>((now - xOrigin_) * 24);
  view_.ShowXValue(plat::FormatFixed(s_.XValue, 8, 4));
  try {
    s_.Frequency = PeriodToFrequency(value);
  } catch (const std::exception&) {
    Refused(RefusedLine::Unreadable);
    throw;
  }
  view_.ShowFrequency(plat::FormatFixed(s_.Frequency, 7, 3));
  bool accepted = GateAndDraw(s_, s_.XValue);
  // The value counts as decoded even if the log cannot take it.
  s_.PrevFrequency = s_.Frequency;
  if (!accepted) {
    Refused(RefusedLine::Gate);
    return false;
  }
  const int lines = log_.Values();
  log_.Append(value, at);
  const bool logged = log_.Values() > lines;
  for (RecordingObserver* o : observers_) {
    o->ValueAccepted(static_cast<double>(now), value, s_.Frequency);
    if (logged) o->ValueLogged(value, s_.Frequency, log_.PlacedUtcMs());
  }
  return true;
}

#include "live/livelog.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

#include "platform/errors.h"
#include "platform/system.h"

namespace {

// True when `seconds` have passed since `since`, or the clock was set back before it.
bool Passed(plat::TDateTime since, plat::TDateTime now, int seconds) {
  double ms = (now - since) * plat::kMSecsPerDay;
  return ms < 0 || std::llround(ms) >= seconds * 1000LL;
}

std::string ReasonOf(const std::exception& error) {
  auto* io = dynamic_cast<const plat::EInOutError*>(&error);
  return io && io->ErrorCode == plat::io::kDiskFull ? "disk full" : error.what();
}

const char* const kGone = "the log is no longer in its folder";

// "folder/stem.ext" with "_n" before the extension.
std::string Numbered(const std::string& path, int n) {
  if (n == 1) return path;
  size_t dot = path.rfind('.');
  size_t sep = plat::sys::LastPathSeparator(path);
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) dot = path.size();
  return path.substr(0, dot) + "_" + std::to_string(n) + path.substr(dot);
}

constexpr int kMaxNumber = 999;  // names of one second: more means something else is wrong

}  // namespace

// The log and its marks file are created new together: a name whose marks file is
// there already (left by something else) is taken.
void LiveLog::CreateFiles(const std::string& path) {
  for (int n = 1;; ++n) {
    const std::string name = Numbered(path, n);
    file_.Assign(name);
    try {
      file_.CreateNew();
      marks_.Assign(MarksNameFor(name));
      try {
        marks_.CreateNew();
        return;
      } catch (const plat::EInOutError&) {
        file_.Discard();
        plat::sys::Remove(name);
        throw;
      }
    } catch (const plat::EInOutError& e) {
      if (e.ErrorCode != plat::io::kFileExists || n == kMaxNumber) throw;
    }
  }
}

void LiveLog::Open(const std::string& path, const std::string& header) {
  Close();
  CreateFiles(path);
  values_ = 0;
  rule_.Begin();
  lastSync_ = plat::Now();
  unsynced_ = marksUnsynced_ = true;
  try {
    file_.WriteLine(header);
    marks_.Write(std::string(kMarksFormat) + "\n");
    if (failing_) {
      file_.Flush();  // a fresh log: whether it can be written shows at once
      marks_.Flush();
      Recovered();
    }
  } catch (const std::exception& e) {
    if (!failing_) Failed(ReasonOf(e));  // the header waits in the buffer
  }
}

void LiveLog::Lost() {
  ++lost_;
  rule_.Force();  // the count no longer tells the next value's time
}

void LiveLog::Append(const std::string& value, const plat::ClockReading& at) {
  if (failing_) {
    Lost();
    return;
  }
  if (!file_.IsOpen()) file_.WriteLine(value);  // raises "not open"
  const bool full = value.size() + 2 > file_.Room();
  if (full && Gone()) {
    Lost();
    return;
  }
  ++values_;
  unsynced_ = true;
  // The system is given whole lines only, so a killed program leaves no line cut. The
  // line is taken whatever fails, so that a failure keeps it whole with the text before.
  std::exception_ptr error;
  auto attempt = [&error](auto&& write) {
    try {
      write();
    } catch (const std::exception&) {
      if (!error) error = std::current_exception();
    }
  };
  if (full) attempt([&] { file_.Flush(); });
  attempt([&] { file_.WriteLine(value); });
  if (rule_.Take(values_, at)) {
    const std::string mark = MarkLine(values_, at);
    marksUnsynced_ = true;
    if (mark.size() > marks_.Room()) attempt([&] { marks_.Flush(); });
    attempt([&] { marks_.Write(mark); });
  }
  if (!error) return;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    Failed(ReasonOf(e));
  }
}

bool LiveLog::Tick() {
  if (!file_.IsOpen() || Gone()) return false;
  try {
    file_.Flush();  // the log first: a mark never names a value not yet written
    marks_.Flush();
    plat::TDateTime now = plat::Now();
    if (unsynced_ && Passed(lastSync_, now, kSyncSeconds)) {
      file_.Sync();
      if (marksUnsynced_) marks_.Sync();
      lastSync_ = now;
      unsynced_ = marksUnsynced_ = false;
    }
  } catch (const std::exception& e) {
    if (!failing_) Failed(ReasonOf(e));
    return false;
  }
  return failing_ && Recovered();
}

void LiveLog::Close() {
  if (!file_.IsOpen() || Gone()) return;
  const std::string name = file_.Name();
  int held = values_;
  bool whole = true;
  try {
    file_.Sync();
    file_.Close();
  } catch (const std::exception& e) {
    whole = false;
    if (!failing_) Failed(ReasonOf(e));
    // Of the lines dropped, only values count: a header that never reached the file is
    // none.
    int dropped = std::min(file_.Discard(), values_);
    lost_ += dropped;
    held -= dropped;
  }
  // Marks that cannot be written end at their last whole line; the values keep theirs
  // up to there.
  try {
    marks_.Sync();
    marks_.Close();
  } catch (const std::exception& e) {
    whole = false;
    if (!failing_) Failed(ReasonOf(e));
    marks_.Discard();
  }
  // A log that holds no value is worth nothing, and a header alone would be read as a
  // recording.
  if (held == 0) {
    plat::sys::Remove(name);
    plat::sys::Remove(marks_.Name());
  }
  if (whole && failing_) Recovered();
}

bool LiveLog::Gone() {
  if (file_.StillNamed() && marks_.StillNamed()) return false;
  if (!failing_) Failed(kGone);
  lost_ += std::min(file_.Discard(), values_);
  marks_.Discard();
  rule_.Force();
  return true;
}

void LiveLog::CannotOpen(const std::exception& error) {
  if (!failing_) Failed(ReasonOf(error));
}

void LiveLog::ReportLoss() {
  if (!failing_) return;
  failing_ = false;
  int lost = std::exchange(lost_, 0);
  if (lost > 0) view_.Report(LossText(lost, plat::Now()));
}

void LiveLog::Failed(const std::string& reason) {
  failing_ = true;
  failedAt_ = plat::Now();
  reason_ = reason;
  lost_ = 0;
  std::string since = plat::TimeToStr(failedAt_);
  view_.ShowStatus("log not written since " + since + ": " + reason_);
  view_.Report("The log " + file_.Name() + " cannot be written since " + since + " (" + reason_ +
               "). Values that cannot be written are counted until it works again.");
}

bool LiveLog::Recovered() {
  failing_ = false;
  int lost = std::exchange(lost_, 0);
  if (lost == 0) {
    view_.ShowStatus("");
    view_.Note("the log " + file_.Name() + " is written again");
    return false;
  }
  std::string text = LossText(lost, plat::Now());
  view_.ShowStatus(text);
  view_.Report(text);
  return true;
}

std::string LiveLog::LossText(int lost, plat::TDateTime until) const {
  return std::to_string(lost) + (lost == 1 ? " value" : " values") +
         " could not be written between " + plat::TimeToStr(failedAt_) + " and " +
         plat::TimeToStr(until) + ": " + reason_;
}

#include "live/livelog.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/errors.h"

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

}  // namespace

void LiveLog::Open(const std::string& name, const std::string& header) {
  Close();
  std::error_code ec;
  path_ = std::filesystem::absolute(name, ec).string();
  file_.Assign(name);
  file_.Rewrite();
  values_ = 0;
  lastSync_ = plat::Now();
  unsynced_ = true;
  try {
    file_.WriteLine(header);
    if (failing_) {
      file_.Flush();  // a fresh log: whether it can be written shows at once
      Recovered();
    }
  } catch (const std::exception& e) {
    if (!failing_) Failed(e);  // the header waits in the buffer
  }
}

void LiveLog::Append(const std::string& value) {
  if (failing_) {
    ++lost_;
    return;
  }
  if (!file_.IsOpen()) file_.WriteLine(value);  // raises "not open"
  ++values_;
  unsynced_ = true;
  // The system is given whole lines only, so a killed program leaves no line cut.
  std::exception_ptr flushError;
  try {
    if (value.size() + 2 > file_.Room()) file_.Flush();
  } catch (const std::exception&) {
    flushError = std::current_exception();
  }
  try {
    file_.WriteLine(value);
    if (flushError) std::rethrow_exception(flushError);
  } catch (const std::exception& e) {
    Failed(e);  // the line is kept whole with the text before it
  }
}

bool LiveLog::Tick() {
  if (!file_.IsOpen()) return false;
  try {
    file_.Flush();
    plat::TDateTime now = plat::Now();
    if (unsynced_ && Passed(lastSync_, now, kSyncSeconds)) {
      file_.Sync();
      lastSync_ = now;
      unsynced_ = false;
    }
  } catch (const std::exception& e) {
    if (!failing_) Failed(e);
    return false;
  }
  return failing_ && Recovered();
}

void LiveLog::Close() {
  if (!file_.IsOpen()) return;
  try {
    file_.Sync();
    file_.Close();
  } catch (const std::exception& e) {
    if (!failing_) Failed(e);
    // Of the lines dropped, only values count: a header that never reached the file is
    // none, and a file left without even its header holds nothing worth keeping.
    lost_ += std::min(file_.Discard(), values_);
    std::error_code ec;
    if (std::filesystem::file_size(path_, ec) == 0 && !ec) std::filesystem::remove(path_, ec);
    return;
  }
  if (failing_) Recovered();
}

void LiveLog::CloseAndRemove() {
  if (!file_.IsOpen()) return;
  Close();
  std::error_code ec;
  std::filesystem::remove(path_, ec);
}

void LiveLog::CannotOpen(const std::exception& error) {
  if (!failing_) Failed(error);
}

void LiveLog::ReportLoss() {
  if (!failing_) return;
  failing_ = false;
  int lost = std::exchange(lost_, 0);
  if (lost > 0) view_.Report(LossText(lost, plat::Now()));
}

void LiveLog::Failed(const std::exception& error) {
  failing_ = true;
  failedAt_ = plat::Now();
  reason_ = ReasonOf(error);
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

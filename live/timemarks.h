// Time marks: beside each log "NetzLog_....marks" tells when some of its values were
// received, so that a reader can place every value at its true time while the log keeps
// one line a value. Its first line is kMarksFormat, then one line "N INSTANT" a mark: N
// counts the log's value lines (1 = the first), INSTANT is ISO 8601 local time with
// milliseconds and the offset from UTC. Value n lies at the instant of the last mark
// m <= n, plus n - m seconds.
//
// MarkRule decides which values get a mark: the first; one whose received instant is
// kDriftMs or more away from where the count since the last mark puts it; one at least
// every kEveryMs; one whose offset from UTC changed; the one after a loss or a clock
// step. The drift rule marks at most one value each kAtMostMs of the monotonic clock, so
// that lines coming faster than one a second are not all marked.
#pragma once

#include <cstdint>
#include <string>

#include "platform/datetime.h"

inline constexpr char kMarksFormat[] = "tavrolin-marks 1";

// "folder/NetzLog_20240315_140327_2.marks" for "folder/NetzLog_20240315_140327_2.txt".
std::string MarksNameFor(const std::string& logPath);

// "61 2024-10-27T02:31:00.731+01:00\n".
std::string MarkLine(int n, const plat::ClockReading& at);

class MarkRule {
 public:
  static constexpr int64_t kDriftMs = 500;
  static constexpr int64_t kEveryMs = 10 * 60 * 1000;
  static constexpr int64_t kAtMostMs = 1000;

  // A new log: its first value is marked.
  void Begin() { marked_ = false; }
  // The next value is marked whatever the count says: values were lost, or the clock
  // was set.
  void Force() { forced_ = true; }
  // Value `n` of the log, received `at`: true when it is to be marked, which then counts
  // as done.
  bool Take(int n, const plat::ClockReading& at);
  // Where the marks place value `n` (at or after the last mark): ms since 1970, UTC.
  int64_t PlacedUtcMs(int n) const { return utcMs_ + (n - n_) * 1000LL; }

 private:
  bool marked_ = false;  // this log has a mark
  bool forced_ = false;
  int n_ = 0;  // the last mark's
  int64_t utcMs_ = 0, monotonicMs_ = 0;
  int offset_ = 0;
};

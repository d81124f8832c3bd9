// A log read onto the time line: its start from the header line (or the start given for
// a log without one), then one second per five-character line. A line that does not
// decode to a period above 0 leaves its second without a value; it and every line of
// another length (which takes no time) are reported with their line number, and the
// reading goes on.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/timemodel.h"

namespace analysis {

// "dd.mm.yyyy" and "hh:mm:ss" as --start gives them.
struct GivenStart {
  std::string date, time;
};

// Of one log's messages only the first ones are shown, then how many more there were: a
// damaged log says what is wrong with it without flooding the terminal.
inline constexpr size_t kMostReports = 100;
std::string MoreMessagesText(size_t count);

struct LogValues {
  std::string file;
  int64_t start = 0;                 // the first line's second
  std::vector<int32_t> periods;      // one per five-character line, 0: no value
  std::vector<std::string> reports;  // the lines reported, in order, the first kMostReports
  size_t unreported = 0;             // lines to report beyond those
  // True while a line to report is kept; counts it otherwise.
  bool Reporting() {
    if (reports.size() < kMostReports) return true;
    ++unreported;
    return false;
  }
  // Placed by time marks (PlaceByMarks): periods are one per second from `start` on,
  // millis the milliseconds of each second's value (-1: placed by the header alone), and
  // overlaps the seconds [from, to) that two of the log's values took. Empty otherwise.
  std::vector<int16_t> millis;
  std::vector<std::pair<int64_t, int64_t>> overlaps;
  int64_t End() const { return start + int64_t(periods.size()); }
};

// The start of the log in local seconds since 1970-01-01 00:00, from its first line, or
// from `given` when that is no header line. Raises plat::Exception when the file cannot be
// read or is no regular file, the header or given start is no date or time, or the log has
// no header and nothing is given.
int64_t ReadLocalStart(const std::string& file, const std::optional<GivenStart>& given);

// The whole log; `start` already on the time line (from ReadLocalStart through a Zone).
// Raises as ReadLocalStart for a file that cannot be read. The periods go into `room`'s
// memory, a vector a log before has left.
LogValues ReadLogValues(const std::string& file, int64_t start,
                        std::vector<int32_t> room = std::vector<int32_t>());

// Each line of the file as a replay reads it (a line ends at a CR; an LF right after the CR
// belongs to the line end), trimmed, to line(begin, end, length): the trimmed line's first
// kKeptLineBytes at most, and its whole length; a line of five digits goes to
// digits(period) instead. Either returns false to stop. Raises as ReadLogValues.
void ScanLines(const std::string& file,
               const std::function<bool(const char*, const char*, size_t)>& line,
               const std::function<bool(int32_t)>& digits);

// The value of a trimmed five-character line: a period above 0 in microseconds, or 0.
int32_t PeriodOfLine(const char* text);

// Local seconds of a date and time text pair, milliseconds dropped.
int64_t LocalSecondsOf(const std::string& date, const std::string& time);

inline constexpr const char* kNoStartText =
    "the log has no header line: give its start with --start \"dd.mm.yyyy hh:mm:ss\"";

}  // namespace analysis

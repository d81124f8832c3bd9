/*
 * Turns the marks file beside a log into checked marks, then moves the log's values onto the
 * seconds those marks give. ReadMarks keeps the marks up to the first damage and returns what was
 * wrong as text. Placement makes stretches of values one second apart from them, and PlaceByMarks
 * rebuilds the log's arrays from these stretches. Both rely on values that start at 1 or later and
 * rise, which ReadMarks ensures.
 */
#include "analysis/marks.h"

#include <algorithm>

#include "live/timemarks.h"
#include "platform/errors.h"
#include "platform/fileinfo.h"
#include "platform/system.h"
#include "replay/logreplay.h"

namespace analysis {

namespace {

constexpr size_t kLongestLine = 64;             // a mark is 31 characters or so; longer is damage
constexpr int64_t kMostValues = 1000000000000;  // far beyond any log: no overflow below
constexpr const char* kNotUsed = ": the marks from here on are not used";

// Reads the file line by line (LF ends a line, a CR before it is dropped) until line()
// returns false. Of a longer line only its first kLongestLine + 1 characters are kept.
template <class Line>
void ForEachMarkLine(const std::string& name, Line line) {
  plat::sys::FileHandle file = plat::sys::kNoFile;
  if (const int code = plat::sys::Open(name, plat::sys::OpenMode::Read, file))
    throw plat::EInOutError(code, plat::io::LastSystemReason());
  // Closes the handle on an early return or an exception too. It is set up after Open has
  // succeeded, so a failed Open closes nothing.
  struct Closer {
    plat::sys::FileHandle f;
    ~Closer() { plat::sys::Close(f); }
  } closer{file};
  char block[4096];
  std::string text;
  bool any = false;
  for (size_t got;;) {
    if (const int code = plat::sys::Read(file, block, sizeof block, got))
      throw plat::EInOutError(code, plat::io::LastSystemReason());
    if (got == 0) break;
    for (size_t i = 0; i < got; ++i) {
      const char c = block[i];
      any = true;
      if (c != '\n') {
        // Without line ends in the file, text still stops growing at 65 characters. A line cut
        // there cannot pass as a mark, which has at most 13 + 1 + 29 = 43.
        if (text.size() <= kLongestLine) text += c;
        continue;
      }
      if (!text.empty() && text.back() == '\r') text.pop_back();
      if (!line(text)) return;
      text.clear();
      any = false;
    }
  }
  if (any) line(text);  // the last line without its line end
}

bool Digits(const std::string& text, size_t at, size_t count, int& value) {
  value = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

bool ParseValueNumber(const std::string& text, int64_t& value) {
  // Thirteen digits are enough for kMostValues and cannot overflow the sum. Refusing a leading 0
  // also rules out value 0, so the index value - 1 is never negative.
  if (text.empty() || text.size() > 13 || text[0] == '0') return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return value <= kMostValues;
}

int DaysInMonth(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

std::string Quoted(const std::string& line) {
  return "\"" + ShownLine(line) + "\"";
}

}  // namespace

bool ParseMarkInstant(const std::string& text, int64_t& instantMs) {
  // yyyy-mm-ddThh:mm:ss.mmm+hh:mm
  if (text.size() != 29 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':' || text[19] != '.')
    return false;
  int year, month, day, hour, minute, second, millis;
  if (!Digits(text, 0, 4, year) || !Digits(text, 5, 2, month) || !Digits(text, 8, 2, day) ||
      !Digits(text, 11, 2, hour) || !Digits(text, 14, 2, minute) || !Digits(text, 17, 2, second) ||
      !Digits(text, 20, 3, millis))
    return false;
  // The month is tested before DaysInMonth uses it to index its table.
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 ||
      minute > 59 || second > 59)
    return false;
  const std::optional<int> offset = ParseUtcOffset(text.substr(23));
  if (!offset) return false;
  const int64_t local =
      DaysFromCivil({year, month, day}) * kSecondsPerDay + hour * 3600 + minute * 60 + second;
  // 02:30:00.250+02:00 is 9000 s into the local day; less 120 * 60 s that is 1800 s, so 00:30:00
  // UTC, plus 250 ms.
  instantMs = (local - int64_t(*offset) * 60) * 1000 + millis;
  return true;
}

LogMarks ReadMarks(const std::string& log, int64_t headerUtc) {
  LogMarks result;
  result.file = MarksNameFor(log);
  const plat::FileKind kind = plat::KindOfFile(result.file);
  // A log without a marks file is an ordinary case: no marks, no report, and PlaceByMarks then
  // changes nothing.
  if (kind == plat::FileKind::Missing) return result;
  if (kind != plat::FileKind::Regular) {
    result.reports.push_back("is no regular file: the marks are not used");
    return result;
  }
  int64_t lineNo = 0;
  int64_t firstMs = headerUtc * 1000;  // where value 1 lies
  // Its false goes straight back to ForEachMarkLine and ends the reading; marks stored before stay
  // in the result.
  auto damaged = [&](const std::string& what) {
    result.reports.push_back("line " + std::to_string(lineNo) + ": " + what);
    return false;
  };
  try {
    ForEachMarkLine(result.file, [&](const std::string& line) {
      if (++lineNo == 1) {
        if (line == kMarksFormat) return true;
        if (line.rfind("tavrolin-marks ", 0) == 0)
          return damaged(Quoted(line) + " is a format this program does not know (it reads \"" +
                         kMarksFormat + "\"): the marks are not used");
        return damaged(Quoted(line) + " is not \"" + kMarksFormat + "\": the marks are not used");
      }
      const size_t blank = line.find(' ');
      int64_t value = 0, instantMs = 0;
      if (blank == std::string::npos || !ParseValueNumber(line.substr(0, blank), value))
        return damaged(Quoted(line) + " is no mark (\"N yyyy-mm-ddThh:mm:ss.mmm+hh:mm\")" +
                       kNotUsed);
      const std::string time = line.substr(blank + 1);
      if (!ParseMarkInstant(time, instantMs))
        return damaged(Quoted(time) + " is no time (yyyy-mm-ddThh:mm:ss.mmm+hh:mm)" + kNotUsed);
      if (!result.marks.empty() && value <= result.marks.back().value)
        return damaged("value " + std::to_string(value) + " does not come after value " +
                       std::to_string(result.marks.back().value) + " of the mark before" +
                       kNotUsed);
      // A mark for value 1 replaces the header's time as the base for the drift test, and so
      // passes that test itself.
      if (result.marks.empty() && value == 1) firstMs = instantMs;
      const int64_t counted = firstMs + (value - 1) * 1000;
      // If value 1 lies at 00:30:00.250 UTC, value 61 is expected at 00:31:00.250; a mark at
      // 01:31:00.731 is an hour off and passes. The limit also bounds the arrays in PlaceByMarks
      // to about the number of values plus four days of seconds.
      if (instantMs < counted - kMaxMarkDrift * 1000 || instantMs > counted + kMaxMarkDrift * 1000)
        return damaged(time + " is more than " + std::to_string(kMaxMarkDrift / kSecondsPerDay) +
                       " days from where the log's first value puts value " +
                       std::to_string(value) + kNotUsed);
      result.marks.push_back({value, instantMs});
      return true;
    });
  } catch (const std::exception& e) {
    result.reports.push_back(std::string(e.what()) + ": the marks after line " +
                             std::to_string(lineNo) + " are not used");
  }
  if (lineNo == 0 && result.reports.empty())
    result.reports.push_back("line 1: the file is empty: there are no marks");
  return result;
}

Placement::Placement(int64_t headerUtc, const std::vector<Mark>& marks) {
  // Ensures a stretch at index 0, which Of needs. With a first mark at value 61, the header places
  // values 1 to 60.
  if (marks.empty() || marks.front().value > 1) stretches_.push_back({0, headerUtc, -1});
  // Rounding down keeps millis within 0 to 999 before 1970 too: -250 ms becomes second -1 and 750
  // ms.
  for (const Mark& m : marks)
    stretches_.push_back({m.value - 1, FloorDiv(m.instantMs, 1000),
                          int(m.instantMs - FloorDiv(m.instantMs, 1000) * 1000)});
}

Placement::Instant Placement::Of(int64_t index) const {
  // Finds the first stretch that begins after index; the one before it holds the value. index must
  // not be negative, or there is none before.
  const auto after = std::upper_bound(stretches_.begin(), stretches_.end(), index,
                                      [](int64_t i, const Stretch& s) { return i < s.index; });
  const Stretch& s = *(after - 1);
  return {s.second + (index - s.index), s.millis};
}

void PlaceByMarks(LogValues& log, const std::vector<Mark>& marks) {
  if (marks.empty()) return;
  const int64_t count = int64_t(log.periods.size());
  // Needs log.start while it is still the header's instant. Marks beyond the last value are
  // dropped next; without values, even the stretch at index 0 goes.
  std::vector<Placement::Stretch> stretches = Placement(log.start, marks).Stretches();
  while (!stretches.empty() && stretches.back().index >= count) stretches.pop_back();
  if (stretches.empty()) return;  // no value at all
  int64_t first = INT64_MAX, end = INT64_MIN;
  for (size_t k = 0; k < stretches.size(); ++k) {
    const int64_t length =
        (k + 1 < stretches.size() ? stretches[k + 1].index : count) - stretches[k].index;
    // Every stretch is looked at, because a later one may begin at an earlier second than those
    // before it.
    first = std::min(first, stretches[k].second);
    end = std::max(end, stretches[k].second + length);
  }
  std::vector<int32_t> periods(size_t(end - first), 0);
  std::vector<int16_t> millis(periods.size(), -1);
  std::vector<char> taken(periods.size(), 0);
  std::vector<int64_t> twice;
  for (size_t k = 0; k < stretches.size(); ++k) {
    const int64_t to = k + 1 < stretches.size() ? stretches[k + 1].index : count;
    const Placement::Stretch& s = stretches[k];
    for (int64_t i = s.index; i < to; ++i) {
      const size_t at = size_t(s.second + (i - s.index) - first);
      // Stretches collide when a mark lies earlier than the count reached: with index 0 on second
      // 100 and a mark putting index 10 on 108, indexes 8 and 10 share 108.
      if (taken[at]) twice.push_back(first + int64_t(at));
      taken[at] = 1;
      periods[at] = log.periods[size_t(i)];  // the later value wins
      millis[at] = int16_t(s.millis);
    }
  }
  // Collisions need not come in time order, and a second hit three times is listed twice. Once
  // sorted and unique, neighbours join: 108 and 109 become [108, 110).
  std::sort(twice.begin(), twice.end());
  twice.erase(std::unique(twice.begin(), twice.end()), twice.end());
  log.overlaps.clear();
  for (int64_t second : twice) {
    if (!log.overlaps.empty() && log.overlaps.back().second == second)
      ++log.overlaps.back().second;
    else
      log.overlaps.push_back({second, second + 1});
  }
  log.start = first;
  log.periods = std::move(periods);
  log.millis = std::move(millis);
}

}  // namespace analysis

// The time marks beside a log (NetzLog_x.txt: NetzLog_x.marks): the moments at which
// some of its values were received, so that every value lies at its true time even when
// lines were lost or came at another pace than one a second.
//
//   tavrolin-marks 1
//   1 2024-10-27T02:30:00.250+02:00
//   61 2024-10-27T02:31:00.731+01:00
//
// Value n (1 = the first value line) lies at the instant of the last mark m <= n, plus
// (n - m) s; values before the first mark at the header's time + (n - 1) s.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/logread.h"

namespace analysis {

struct Mark {
  int64_t value = 0;      // 1 = the log's first value
  int64_t instantMs = 0;  // milliseconds since 1970-01-01 00:00 UTC
};

struct LogMarks {
  std::string file;                  // the marks file looked for
  std::vector<Mark> marks;           // those before any damage, the values rising
  std::vector<std::string> reports;  // what was wrong, "line 7: ..."
};

// The marks beside `log` (MarksNameFor: none when there is no marks file). A damaged line is
// reported with its number and ends the marks used there; so does a mark more than kMaxMarkDrift
// seconds from where the count from the log's first value puts it, which no clock of a
// day's log can need. `headerUtc` is the instant of the log's header.
inline constexpr int64_t kMaxMarkDrift = 2 * kSecondsPerDay;
LogMarks ReadMarks(const std::string& log, int64_t headerUtc);

// "2024-10-27T02:30:00.250+02:00" as milliseconds since 1970 UTC; false when it is none.
bool ParseMarkInstant(const std::string& text, int64_t& instantMs);

// Where the marks put a log's values: value index i (0 = the first).
class Placement {
 public:
  Placement(int64_t headerUtc, const std::vector<Mark>& marks);
  struct Instant {
    int64_t second;  // on the time line
    int millis;      // within it; -1 when only the header places the value
  };
  Instant Of(int64_t index) const;

  // Stretches of values one second apart: from `index` on, at `second` (+ millis).
  struct Stretch {
    int64_t index, second;
    int millis;
  };
  const std::vector<Stretch>& Stretches() const { return stretches_; }

 private:
  std::vector<Stretch> stretches_;  // by index, the first at index 0
};

// The log's values (one per value line, from ReadLogValues at its header's instant) moved
// onto the seconds the marks give: the periods become one per second from the earliest
// placed second on, 0 where no value fell, `millis` is filled, and seconds that two values
// took (the later wins) become `overlaps`. Without marks the log stays as it is.
void PlaceByMarks(LogValues& log, const std::vector<Mark>& marks);

}  // namespace analysis

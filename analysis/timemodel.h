// The time line that logs are read onto: whole seconds since 1970-01-01 00:00 UTC. A
// log's header is the local time of a zone, so a value's moment is that instant + n s,
// whatever the clocks did meanwhile, unless the log's time marks place it; times are
// shown as local ISO 8601 with the offset.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace analysis {

inline constexpr int64_t kSecondsPerDay = 86400;

struct CivilDate {
  int year = 1970, month = 1, day = 1;
};

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar, and back.
int64_t DaysFromCivil(const CivilDate& date);
CivilDate CivilFromDays(int64_t days);

// Whole days and seconds, rounded down also before 1970.
inline int64_t FloorDiv(int64_t a, int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// A zone's offsets from UTC: the machine's rules (TZ), or one fixed offset for logs that
// came from elsewhere. Asked second by second, it asks the system only when a new hour
// begins or the clocks change.
class Zone {
 public:
  static Zone System() { return Zone(std::nullopt); }
  static Zone Fixed(int offsetMinutes) { return Zone(offsetMinutes); }

  // The instant of a local time given as seconds since 1970-01-01 00:00 local, by the
  // zone's rules alone: a time that comes twice when the clocks go back is its first
  // instant (summer time), a time the clocks skip lies as far after the change as it
  // names after the time before it (02:30 in a skipped hour 02:00-03:00 is 03:30).
  int64_t UtcOfLocal(int64_t localSeconds);
  // Minutes local time is ahead of UTC at the instant.
  int OffsetAt(int64_t utc);
  // The first instant after `utc` whose offset may differ from the offset at `utc`.
  int64_t SameOffsetUntil(int64_t utc) {
    OffsetAt(utc);
    return knownTo_;
  }
  // Local seconds since 1970-01-01 00:00 local at the instant.
  int64_t LocalOf(int64_t utc) { return utc + int64_t(OffsetAt(utc)) * 60; }

 private:
  explicit Zone(std::optional<int> fixed) : fixed_(fixed) {}
  int Ask(int64_t utc) const;

  std::optional<int> fixed_;
  int64_t knownFrom_ = 1, knownTo_ = 0;  // [from, to): seconds of the offset below
  int known_ = 0;
};

// "+hh:mm" or "-hh:mm" (up to 18 hours) as minutes; nullopt when it is none.
std::optional<int> ParseUtcOffset(const std::string& text);

// "2024-03-15T14:03:27+01:00": the instant in local time with its offset.
std::string IsoTime(int64_t utc, Zone& zone);

// The same text second after second without working it out anew each time.
class IsoClock {
 public:
  explicit IsoClock(Zone& zone) : zone_(zone) {}
  static constexpr size_t kLength = 25;
  // The text of the instant; it lives until the next call.
  const char* At(int64_t utc);

 private:
  Zone& zone_;
  int64_t minute_ = INT64_MIN;  // the local minute `text_` shows
  int offset_ = 0;
  char text_[kLength + 1] = "";
};

}  // namespace analysis

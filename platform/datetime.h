// Date-time values: a double counting days since 30 December 1899, the fraction being
// the time of day. Dates are written dd.mm.yyyy and times hh:mm:ss (00 to 23 hours).
// The clock is a seam so that tests can stand at any moment, midnight included.
#pragma once

#include <cstdint>
#include <string>

#include "platform/clocksync.h"

namespace plat {

using TDateTime = double;

inline constexpr double kHoursPerDay = 24;
inline constexpr double kMSecsPerDay = 86400000;

struct LocalTime {
  int year = 1899, month = 12, day = 30;
  int hour = 0, minute = 0, second = 0, msec = 0;
};

// One reading of the clocks at one moment: the wall clock in local time with its offset
// from UTC, and the monotonic clock, which nobody sets (a time server's step moves the
// wall clock only).
struct ClockReading {
  LocalTime local;
  int utcOffsetMinutes = 0;  // local time is ahead of UTC by this
  int64_t monotonicMs = 0;   // from an arbitrary start
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalTime Read() = 0;
  virtual ClockReading ReadAll() = 0;
  // Whether the wall clock is synchronised to a time source, as far as one can tell.
  virtual ClockSync Sync() = 0;
};

// A clock that stands still until told otherwise. Set says that time has passed to a
// moment: the monotonic clock moves with the wall clock. Step sets the wall clock alone,
// as a time server or a hand does.
class FixedClock : public Clock {
 public:
  explicit FixedClock(LocalTime at = {}) : at_(at) {}
  LocalTime Read() override { return at_; }
  ClockReading ReadAll() override { return {at_, offset_, monotonicMs_}; }
  ClockSync Sync() override { return sync_; }
  void SetSync(ClockSync sync) { sync_ = sync; }
  void Set(LocalTime at);
  void Step(LocalTime at) { at_ = at; }
  void StepBy(int64_t ms) {
    Advance(ms);
    monotonicMs_ -= ms;
  }
  void SetUtcOffset(int minutes) { offset_ = minutes; }
  // Time passes by `ms` on both clocks.
  void Advance(int64_t ms);

 private:
  LocalTime at_;
  int offset_ = 0;
  int64_t monotonicMs_ = 0;
  ClockSync sync_ = ClockSync::Unknown;
};

// Installs a clock for the whole process; nullptr returns to the system's local clock.
void SetClock(Clock* clock);

TDateTime EncodeDate(int year, int month, int day);                // EConvertError for no such date
TDateTime EncodeTime(int hour, int minute, int second, int msec);  // EConvertError out of range
// Before 1 January of year 1: year, month and day 0.
void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec);

TDateTime Now();             // date and time of day, one reading of the clock
ClockReading ReadClock();    // the wall clock with its offset and the monotonic clock
ClockSync ClockSyncState();  // of the installed clock
// The local time of a reading as a date-time value; its UTC moment in ms since 1970.
TDateTime LocalOf(const ClockReading& r);
int64_t UtcMsOf(const ClockReading& r);
TDateTime Date();  // today's date, whole days
TDateTime Time();  // time of day, fraction of a day

std::string DateToStr(TDateTime value);  // dd.mm.yyyy
std::string TimeToStr(TDateTime value);  // hh:mm:ss

// Dates: day, month and an optional year separated by "."; a missing year is the current
// one, a year of one or two digits lies in the hundred years from 50 before the current
// one (in 2026: 76 is 1976, 75 is 2075), more digits are taken as they stand.
// Times: hours, then optional minutes and seconds separated by ":", the seconds with an
// optional fraction after the decimal separator, and "AM" or "PM" (any case) before or
// after. Fields may have leading zeros, blanks may stand around every field and
// separator, and a date may end in its separator. Anything else, or a field out of range,
// raises EConvertError with "'%s' ist kein gültiges Datum" or "'%s' ist keine gültige
// Uhrzeit".
TDateTime StrToDate(const std::string& text);
TDateTime StrToTime(const std::string& text);

}  // namespace plat

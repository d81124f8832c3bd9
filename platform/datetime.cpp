#include "platform/datetime.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/arith.h"
#include "platform/errors.h"
#include "platform/numtext.h"
#include "platform/system.h"

namespace plat {

namespace {

class SystemClock : public Clock {
 public:
  LocalTime Read() override { return sys::LocalNow(); }
  ClockReading ReadAll() override {
    ClockReading r;
    r.local = sys::LocalNow(&r.utcOffsetMinutes);
    r.monotonicMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count();
    return r;
  }
  ClockSync Sync() override { return SystemClockSync(); }
};

SystemClock g_systemClock;
Clock* g_clock = &g_systemClock;

bool IsLeap(int y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

// Days from 1 January of year 1 (day 1) to the given date.
long DayNumber(int y, int m, int d) {
  long n = d;
  for (int i = 1; i < m; ++i) n += DaysInMonth(y, i);
  long yy = y - 1;
  return n + yy * 365 + yy / 4 - yy / 100 + yy / 400;
}

const long kDelta = DayNumber(1899, 12, 30);
const long kUnixDay = DayNumber(1970, 1, 1);

// Milliseconds since 1970 of a local time taken as if it were UTC; false for a time
// that is none.
bool CivilMs(const LocalTime& t, int64_t& ms) {
  if (t.year < 1 || t.month < 1 || t.month > 12) return false;
  const int64_t days = DayNumber(t.year, t.month, t.day) - kUnixDay;
  ms = ((days * 24 + t.hour) * 60 + t.minute) * 60000LL + t.second * 1000LL + t.msec;
  return true;
}

// Reads a date or time text from left to right; blanks may stand before every number,
// separator and marker.
class Scanner {
 public:
  explicit Scanner(const std::string& text) : t_(text) {}

  bool Char(char c) {
    Blanks();
    if (i_ == t_.size() || t_[i_] != c) return false;
    ++i_;
    return true;
  }
  // A run of digits, leading zeros allowed.
  bool Digits(std::string& digits) {
    Blanks();
    size_t b = i_;
    while (i_ < t_.size() && t_[i_] >= '0' && t_[i_] <= '9') ++i_;
    digits = t_.substr(b, i_ - b);
    return !digits.empty();
  }
  // Its value, held at a bound far beyond any valid field so that it cannot overflow.
  bool Number(int& value, size_t* length = nullptr) {
    std::string digits;
    if (!Digits(digits)) return false;
    value = 0;
    for (char c : digits) value = std::min(value * 10 + (c - '0'), 1000000);
    if (length) *length = digits.size();
    return true;
  }
  // "AM" or "PM" in any letter case: the hour base 0 or 12, or -1 when neither stands here.
  int Marker() {
    Blanks();
    if (t_.size() - i_ < 2 || (t_[i_ + 1] != 'm' && t_[i_ + 1] != 'M')) return -1;
    char c = t_[i_];
    int base = c == 'a' || c == 'A' ? 0 : c == 'p' || c == 'P' ? 12 : -1;
    if (base >= 0) i_ += 2;
    return base;
  }
  bool AtEnd() {
    Blanks();
    return i_ == t_.size();
  }

 private:
  void Blanks() {
    while (i_ < t_.size() && t_[i_] == ' ') ++i_;
  }
  const std::string& t_;
  size_t i_ = 0;
};

// A year of one or two digits lies in the hundred years that begin 50 years before the
// current one.
int WindowedYear(int year) {
  int first = g_clock->Read().year - 50;
  year += first / 100 * 100;
  return year < first ? year + 100 : year;
}

bool IsDate(int y, int m, int d) {
  return y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= DaysInMonth(y, m);
}

// Day, month and the optional year of a date text; false when it is no date.
bool ScanDate(const std::string& text, int& y, int& m, int& d) {
  Scanner s(text);
  if (!s.Number(d) || !s.Char('.') || !s.Number(m)) return false;
  if (s.Char('.')) {
    size_t length;
    if (!s.Number(y, &length)) return false;
    if (length <= 2) y = WindowedYear(y);
    s.Char('.');  // a separator may close the text
  } else {
    y = g_clock->Read().year;
  }
  return s.AtEnd() && IsDate(y, m, d);
}

// Milliseconds of the fraction of a second after the decimal separator; digits beyond
// the third are dropped.
bool ScanFraction(Scanner& s, int& msec) {
  std::string digits;
  if (!s.Digits(digits)) return false;
  digits.resize(3, '0');
  msec = std::stoi(digits);
  return true;
}

// Hours with optional minutes, seconds and their fraction, and an optional AM or PM
// before or after; false when it is no time of day.
bool ScanTime(const std::string& text, int& h, int& m, int& s, int& ms) {
  Scanner sc(text);
  int base = sc.Marker();
  m = s = ms = 0;
  if (!sc.Number(h)) return false;
  if (sc.Char(':')) {
    if (!sc.Number(m)) return false;
    if (sc.Char(':')) {
      if (!sc.Number(s)) return false;
      if (sc.Char(DecimalSeparator()) && !ScanFraction(sc, ms)) return false;
    }
  }
  if (base < 0) base = sc.Marker();
  if (base >= 0) {
    if (h < 1 || h > 12) return false;
    h = h % 12 + base;  // 12 AM is midnight, 12 PM noon
  }
  return sc.AtEnd() && h <= 23 && m <= 59 && s <= 59;
}

// Whole milliseconds since the epoch, as the run time rounds a date-time value.
long long TotalMSecs(TDateTime value) {
  return Round64(Extended(value) * Extended(kMSecsPerDay));
}

}  // namespace

void FixedClock::Set(LocalTime at) {
  int64_t from, to;
  if (CivilMs(at_, from) && CivilMs(at, to)) monotonicMs_ += to - from;
  at_ = at;
}

void FixedClock::Advance(int64_t ms) {
  int64_t now;
  if (!CivilMs(at_, now)) return;
  now += ms;
  const int64_t msOfDay = ((now % 86400000) + 86400000) % 86400000;
  TDateTime moment = static_cast<double>(kUnixDay - kDelta + (now - msOfDay) / 86400000);
  LocalTime t;
  DecodeDate(moment, t.year, t.month, t.day);
  t.hour = static_cast<int>(msOfDay / 3600000);
  t.minute = static_cast<int>(msOfDay / 60000 % 60);
  t.second = static_cast<int>(msOfDay / 1000 % 60);
  t.msec = static_cast<int>(msOfDay % 1000);
  at_ = t;
  monotonicMs_ += ms;
}

void SetClock(Clock* clock) {
  g_clock = clock ? clock : &g_systemClock;
}

TDateTime EncodeDate(int year, int month, int day) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month))
    throw EConvertError(msg::kDateEncode);
  return static_cast<double>(DayNumber(year, month, day) - kDelta);
}

TDateTime EncodeTime(int hour, int minute, int second, int msec) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 ||
      msec > 999)
    throw EConvertError(msg::kTimeEncode);
  Extended ms = Extended(hour * 3600000.0) + minute * 60000.0 + second * 1000.0 + msec;
  return static_cast<double>(ms / Extended(kMSecsPerDay));
}

void DecodeDate(TDateTime value, int& year, int& month, int& day) {
  // Before 30 December 1899 the whole part still counts the days and the fraction,
  // whatever its sign, the time: -1.25 is 29 December 1899, 6:00.
  long long days = TotalMSecs(value) / 86400000LL;
  long n = static_cast<long>(days) + kDelta;  // day number since 1.1.0001
  if (n < 1) {
    year = month = day = 0;  // before the first day there is no date to show
    return;
  }
  // Step by 400, 100, 4 and 1 years, as the Gregorian cycles run.
  long y = 1;
  n -= 1;
  y += (n / 146097) * 400;
  n %= 146097;
  long c = std::min(n / 36524, 3L);
  y += c * 100;
  n -= c * 36524;
  y += (n / 1461) * 4;
  n %= 1461;
  long k = std::min(n / 365, 3L);
  y += k;
  n -= k * 365;
  int m = 1;
  while (n >= DaysInMonth(static_cast<int>(y), m)) n -= DaysInMonth(static_cast<int>(y), m++);
  year = static_cast<int>(y);
  month = m;
  day = static_cast<int>(n) + 1;
}

void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec) {
  long long ms = std::llabs(TotalMSecs(value)) % 86400000LL;
  hour = static_cast<int>(ms / 3600000);
  minute = static_cast<int>(ms / 60000 % 60);
  second = static_cast<int>(ms / 1000 % 60);
  msec = static_cast<int>(ms % 1000);
}

TDateTime Now() {
  LocalTime t = g_clock->Read();
  return EncodeDate(t.year, t.month, t.day) + EncodeTime(t.hour, t.minute, t.second, t.msec);
}

ClockReading ReadClock() {
  return g_clock->ReadAll();
}

ClockSync ClockSyncState() {
  return g_clock->Sync();
}

TDateTime LocalOf(const ClockReading& r) {
  const LocalTime& t = r.local;
  return EncodeDate(t.year, t.month, t.day) + EncodeTime(t.hour, t.minute, t.second, t.msec);
}

int64_t UtcMsOf(const ClockReading& r) {
  int64_t ms = 0;
  CivilMs(r.local, ms);
  return ms - r.utcOffsetMinutes * 60000LL;
}

TDateTime Date() {
  LocalTime t = g_clock->Read();
  return EncodeDate(t.year, t.month, t.day);
}

TDateTime Time() {
  LocalTime t = g_clock->Read();
  return EncodeTime(t.hour, t.minute, t.second, t.msec);
}

std::string DateToStr(TDateTime value) {
  int y, m, d;
  DecodeDate(value, y, m, d);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", d, m, y);
  return buf;
}

std::string TimeToStr(TDateTime value) {
  int h, m, s, ms;
  DecodeTime(value, h, m, s, ms);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", h, m, s);
  return buf;
}

TDateTime StrToDate(const std::string& text) {
  int y, m, d;
  if (!ScanDate(text, y, m, d)) ThrowConvert(msg::kInvalidDate, text);
  return EncodeDate(y, m, d);
}

TDateTime StrToTime(const std::string& text) {
  int h, m, s, ms;
  if (!ScanTime(text, h, m, s, ms)) ThrowConvert(msg::kInvalidTime, text);
  return EncodeTime(h, m, s, ms);
}

}  // namespace plat

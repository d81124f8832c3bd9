#include "platform/datetime.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/arith.h"
#include "platform/errors.h"
#include "platform/system.h"

namespace plat {

namespace {

class SystemClock : public Clock {
 public:
  LocalTime Read() override { return sys::LocalNow(); }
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

// Splits text at `sep` into runs of digits; nullopt when anything else appears.
std::optional<std::vector<std::string>> DigitFields(const std::string& text, char sep) {
  size_t b = text.find_first_not_of(' '), e = text.find_last_not_of(' ');
  if (b == std::string::npos) return std::nullopt;
  std::vector<std::string> fields(1);
  for (size_t i = b; i <= e; ++i) {
    char c = text[i];
    if (c == sep)
      fields.emplace_back();
    else if (c >= '0' && c <= '9')
      fields.back() += c;
    else
      return std::nullopt;
  }
  for (auto& f : fields)
    if (f.empty()) return std::nullopt;
  return fields;
}

// Whole milliseconds since the epoch, as the run time rounds a date-time value.
long long TotalMSecs(TDateTime value) {
  return Round64(static_cast<Extended>(value) * static_cast<Extended>(kMSecsPerDay));
}

}  // namespace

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
  Extended ms = hour * 3600000.0L + minute * 60000.0L + second * 1000.0L + msec;
  return static_cast<double>(ms / static_cast<Extended>(kMSecsPerDay));
}

void DecodeDate(TDateTime value, int& year, int& month, int& day) {
  // Before 30 December 1899 the whole part still counts the days and the fraction,
  // whatever its sign, the time: -1.25 is 29 December 1899, 6:00.
  long long days = TotalMSecs(value) / 86400000LL;
  long n = static_cast<long>(days) + kDelta;  // day number since 1.1.0001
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
  auto f = DigitFields(text, '.');
  if (!f || f->size() != 3 || (*f)[0].size() > 2 || (*f)[1].size() > 2 || (*f)[2].size() != 4)
    ThrowConvert(msg::kInvalidDate, text);
  int d = std::stoi((*f)[0]), m = std::stoi((*f)[1]), y = std::stoi((*f)[2]);
  if (y < 1 || m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m))
    ThrowConvert(msg::kInvalidDate, text);
  return EncodeDate(y, m, d);
}

TDateTime StrToTime(const std::string& text) {
  auto f = DigitFields(text, ':');
  if (!f || f->size() < 2 || f->size() > 3) ThrowConvert(msg::kInvalidTime, text);
  for (auto& field : *f)
    if (field.size() > 2) ThrowConvert(msg::kInvalidTime, text);
  int h = std::stoi((*f)[0]), m = std::stoi((*f)[1]);
  int s = f->size() == 3 ? std::stoi((*f)[2]) : 0;
  if (h > 23 || m > 59 || s > 59) ThrowConvert(msg::kInvalidTime, text);
  return EncodeTime(h, m, s, 0);
}

}  // namespace plat

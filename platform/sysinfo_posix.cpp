// The system's answers on Linux and other POSIX systems.
#include <unistd.h>

#include <climits>
#include <ctime>

#include "platform/sysinfo.h"

namespace plat {

namespace {

// Seconds from 1 January 1970 to the broken-down time, with no zone applied.
long long CivilSeconds(const std::tm& t) {
  long long y = t.tm_year + 1900LL - (t.tm_mon < 2);
  long long era = (y >= 0 ? y : y - 399) / 400;
  long long yoe = y - era * 400;
  long long m = t.tm_mon + 1;
  long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + t.tm_mday - 1;
  long long days = era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
  return days * 86400 + t.tm_hour * 3600LL + t.tm_min * 60LL + t.tm_sec;
}

}  // namespace

int UtcOffsetMinutes(TDateTime local) {
  int year, month, day, hour, minute, second, msec;
  DecodeDate(local, year, month, day);
  DecodeTime(local, hour, minute, second, msec);
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_isdst = -1;                       // the zone rules decide
  std::time_t moment = std::mktime(&t);  // normalises t, also across a gap in spring
  std::tm utc{};
  if (moment == static_cast<std::time_t>(-1) || !gmtime_r(&moment, &utc)) return 0;
  return static_cast<int>((CivilSeconds(t) - CivilSeconds(utc)) / 60);
}

int UtcOffsetMinutesAt(long long utcSeconds) {
  const std::time_t moment = static_cast<std::time_t>(utcSeconds);
  std::tm local{};
  if (!localtime_r(&moment, &local)) return 0;
  return static_cast<int>((CivilSeconds(local) - utcSeconds) / 60);
}

std::string HostName() {
  char name[HOST_NAME_MAX + 1] = {};
  if (gethostname(name, sizeof name - 1) != 0) return "";
  return name;
}

}  // namespace plat

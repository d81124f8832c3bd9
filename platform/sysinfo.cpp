/*
 * Writes a local time as ISO 8601 text; the short form looks up the offset and hands it to the
 * other.
 */
#include "platform/sysinfo.h"

#include <cstdio>
#include <cstdlib>

namespace plat {

std::string IsoLocalTime(TDateTime local) {
  return IsoLocalTime(local, UtcOffsetMinutes(local));
}

std::string IsoLocalTime(TDateTime local, int utcOffsetMinutes) {
  int year, month, day, hour, minute, second, msec;
  DecodeDate(local, year, month, day);
  DecodeTime(local, hour, minute, second, msec);
  int offset = utcOffsetMinutes;
  char sign = offset < 0 ? '-' : '+';
  // The sign is taken before this: -210 becomes 210 and prints as -03:30.
  offset = std::abs(offset);
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02d:%02d", year, month,
                day, hour, minute, second, msec, sign, offset / 60, offset % 60);
  return text;
}

}  // namespace plat

// The system's answers on Windows.
#include <windows.h>

#include "platform/sysinfo.h"

namespace plat {

namespace {

// Counts the fields in 100 ns units with no zone applied, so that two results can be subtracted;
// fields that form no valid date give 0.
long long FileTimeValue(const SYSTEMTIME& t) {
  FILETIME f;
  if (!SystemTimeToFileTime(&t, &f)) return 0;
  return (static_cast<long long>(f.dwHighDateTime) << 32) | f.dwLowDateTime;
}

}  // namespace

// The offset is the local fields minus the same moment in UTC: 14:03 against 13:03 gives 60. A
// failed conversion gives 0, as UTC itself does.
int UtcOffsetMinutes(TDateTime local) {
  int year, month, day, hour, minute, second, msec;
  DecodeDate(local, year, month, day);
  DecodeTime(local, hour, minute, second, msec);
  SYSTEMTIME lt{};
  lt.wYear = static_cast<WORD>(year);
  lt.wMonth = static_cast<WORD>(month);
  lt.wDay = static_cast<WORD>(day);
  lt.wHour = static_cast<WORD>(hour);
  lt.wMinute = static_cast<WORD>(minute);
  lt.wSecond = static_cast<WORD>(second);
  SYSTEMTIME utc;
  // The zone's rules for that year, not today's offset.
  if (!TzSpecificLocalTimeToSystemTime(nullptr, &lt, &utc)) return 0;
  // Milliseconds were left at zero in lt, so the difference holds whole seconds.
  long long ticks = FileTimeValue(lt) - FileTimeValue(utc);  // 100 ns each
  return static_cast<int>(ticks / (60LL * 10000000LL));
}

int UtcOffsetMinutesAt(long long utcSeconds) {
  // FILETIME counts 100 ns from 1601-01-01, 11 644 473 600 s before 1970.
  const long long ticks = (utcSeconds + 11644473600LL) * 10000000LL;
  // The first cast keeps the low 32 bits, the shift supplies the high ones.
  FILETIME f{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  SYSTEMTIME utc, lt;
  if (!FileTimeToSystemTime(&f, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &lt))
    return 0;
  return static_cast<int>((FileTimeValue(lt) - ticks) / (60LL * 10000000LL));
}

std::string HostName() {
  char name[256];
  DWORD size = sizeof name;
  if (!GetComputerNameExA(ComputerNameDnsHostname, name, &size)) return "";
  // On success size has become the length without the closing null.
  return std::string(name, size);
}

}  // namespace plat

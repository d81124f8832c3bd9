// What the program asks the system about its surroundings: the local zone's offset from
// UTC and the machine's name. One file per system answers (sysinfo_posix.cpp,
// sysinfo_win.cpp); the time text built on the offset is the same everywhere.
#pragma once

#include <string>

#include "platform/datetime.h"

namespace plat {

// Minutes by which local time is ahead of UTC at the local moment `local` (a date-time
// as the clock gives it), by the system's zone rules. A moment that occurs twice when the
// clocks go back takes one of its two offsets.
int UtcOffsetMinutes(TDateTime local);

// Minutes by which local time is ahead of UTC at the moment `utcSeconds` after
// 1970-01-01 00:00 UTC, by the system's zone rules.
int UtcOffsetMinutesAt(long long utcSeconds);

// `local` as ISO 8601 with milliseconds and the offset: "2024-03-15T14:03:27.250+01:00".
std::string IsoLocalTime(TDateTime local);
// The same with an offset known already.
std::string IsoLocalTime(TDateTime local, int utcOffsetMinutes);

// The machine's name as the system knows it; "" when it cannot say.
std::string HostName();

}  // namespace plat

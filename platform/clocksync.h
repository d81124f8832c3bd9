// Whether the system's clock is synchronised to a time source, as the system itself says
// (clocksync_posix.cpp: the kernel's time state; clocksync_win.cpp: Windows does not say).
#pragma once

namespace plat {

enum class ClockSync { Synchronised, NotSynchronised, Unknown };

ClockSync SystemClockSync();

}  // namespace plat

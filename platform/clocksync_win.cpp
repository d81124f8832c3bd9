// Windows keeps no flag that a program can read for whether the time service has set
// the clock (w32time's state needs its service's own tools), so nothing is said.
#include "platform/clocksync.h"

namespace plat {

ClockSync SystemClockSync() {
  return ClockSync::Unknown;
}

}  // namespace plat

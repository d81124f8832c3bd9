// The kernel's time state: STA_UNSYNC is set until a time service (systemd-timesyncd,
// chrony, ntpd) has set the clock, and again when it stops keeping it.
#include <sys/timex.h>

#include "platform/clocksync.h"

namespace plat {

ClockSync SystemClockSync() {
  timex state{};  // modes 0: only read
  if (ntp_adjtime(&state) == -1) return ClockSync::Unknown;
  return state.status & STA_UNSYNC ? ClockSync::NotSynchronised : ClockSync::Synchronised;
}

}  // namespace plat

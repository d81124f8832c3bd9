/*
 * Detects that the wall clock was set from its lead over the monotonic clock: Step compares the
 * lead with the one stored at the last reading, and StepText words the difference.
 */
#include "live/clockwatch.h"

#include <cstdio>
#include <cstdlib>

void ClockWatch::Begin(const plat::ClockReading& now) {
  begun_ = true;
  wallAhead_ = plat::UtcMsOf(now) - now.monotonicMs;
}

int64_t ClockWatch::Step(const plat::ClockReading& now) {
  const int64_t ahead = plat::UtcMsOf(now) - now.monotonicMs;
  // Without an earlier reading there is nothing to compare with, so the first one gives 0.
  const int64_t step = begun_ ? ahead - wallAhead_ : 0;
  // A slow correction (a time server slewing) is followed line by line and never adds up
  // to a step.
  begun_ = true;
  wallAhead_ = ahead;
  return std::llabs(step) >= kStepMs ? step : 0;
}

std::string StepText(int64_t ms) {
  // Rounded to tenths before it is split, so the carry reaches the minutes: 59960 ms are 600
  // tenths, told as 1 min 0.0 s.
  const long long tenths = (std::llabs(ms) + 50) / 100;
  const long long hours = tenths / 36000, minutes = tenths / 600 % 60;
  const long long seconds = tenths % 600;
  char text[96];
  const char sign = ms < 0 ? '-' : '+';
  if (hours > 0)
    std::snprintf(text, sizeof text, "clock stepped by %c%lld h %lld min %lld.%lld s", sign, hours,
                  minutes, seconds / 10, seconds % 10);
  else if (minutes > 0)
    std::snprintf(text, sizeof text, "clock stepped by %c%lld min %lld.%lld s", sign, minutes,
                  seconds / 10, seconds % 10);
  else
    std::snprintf(text, sizeof text, "clock stepped by %c%lld.%lld s", sign, seconds / 10,
                  seconds % 10);
  return text;
}

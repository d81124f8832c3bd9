// The recorder's watch on its clock. At each line the wall clock is compared with the
// monotonic clock: when the two have parted by kStepMs or more since the line before,
// the wall clock was set (a time server's step, a hand) and the step is told once. The
// system's word on whether the clock is synchronised is looked at about once a second;
// recording never waits for it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/datetime.h"

class ClockWatch {
 public:
  static constexpr int64_t kStepMs = 1000;

  // From here on: the clocks as they stand now are the measure.
  void Begin(const plat::ClockReading& now);
  // The wall clock's step since the last reading, ms (forwards above 0); 0 when it kept
  // with the monotonic clock.
  int64_t Step(const plat::ClockReading& now);

 private:
  bool begun_ = false;
  int64_t wallAhead_ = 0;  // UTC ms less monotonic ms at the last reading
};

// "clock stepped by +2 h 0 min 3.2 s", "clock stepped by -3.2 s", "clock stepped by
// +1 min 0.0 s": the sign and the amount to a tenth of a second, hours and minutes only
// where there are any.
std::string StepText(int64_t ms);

inline constexpr char kNotSynchronisedText[] = "clock not synchronised";
inline constexpr char kSynchronisedText[] = "clock synchronised";

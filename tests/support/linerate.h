// What the benchmarks of a recording share: the device's pace, the recorder's core fed
// by the benchmark instead of a device, processor times, and the percentiles of what
// they measure. POSIX.
#pragma once

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "live/liverecorder.h"
#include "live/recorderstate.h"
#include "platform/datetime.h"
#include "tests/support/fakeview.h"

// The gap between two lines at the device's full rate: 7 characters of 10 bits at 4800
// baud, 68.57 lines a second.
inline constexpr std::chrono::nanoseconds kLineGap{1'000'000'000LL * 7 * 10 / 4800};

// The live recorder's core without a window or a device: the benchmark hands it the
// bytes (live.TakeBytes), as the port would.
struct CoreRecorder {
  RecorderState s;
  FakeView view;
  FakePort port;
  LiveRecorder live{s, view, port};

  CoreRecorder() {
    s.XMax = 2;
    s.YMin = 49.5;
    s.YMax = 50.5;
  }
  // Starts as if values had come today already: the first value is compared with 50 Hz
  // and no change of date is due.
  void StartPrimed(const std::string& device) {
    live.Start(device);
    s.PrevFrequency = 50;
    live.SetLastDate(plat::Date());
  }
};

// The processor time of the whole process and of the calling thread, in seconds.
inline double ProcessCpu() {
  rusage u;
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}
inline double ThreadCpu() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

// The value below which the share `fraction` (0 to 1) of `v` lies; 0 for none.
inline double Percentile(std::vector<double> v, double fraction) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(fraction * v.size()))];
}

// The far side of the line for the live benches: writes the device's lines into the
// master side of a pseudo-terminal at a fixed rate on a thread of its own, 50 and
// 50.25 Hz by turns (so every line changes what is shown), and notes when each line's
// end was written.
#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

// Seconds of processor time, user and system, of the process or of the calling thread.
inline double CpuSeconds(int who) {
  rusage u;
  getrusage(who, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// 4800 baud, 10 bits a character, 7 characters a line.
constexpr double kFullRate = 4800.0 / 10 / 7;

class LineFeeder {
 public:
  LineFeeder(int master, int total, double rate) : written(total) {
    thread_ = std::thread([this, master, total, rate] { Run(master, total, rate); });
  }
  ~LineFeeder() { Join(); }
  void Join() {
    if (thread_.joinable()) thread_.join();
  }
  bool Done() const { return sent == static_cast<int>(written.size()); }
  // True once every line is written and `quiet` has passed since the last.
  bool QuietFor(Clock::duration quiet) const {
    return Done() && Clock::now() - written.back() > quiet;
  }

  std::vector<Clock::time_point> written;
  std::atomic<int> sent{0};
  double cpu = 0;  // the feeder thread's own processor time, known after Join

 private:
  void Run(int master, int total, double rate) {
    const auto start = Clock::now();
    for (int i = 0; i < total; ++i) {
      std::this_thread::sleep_until(start + std::chrono::duration<double>(i / rate));
      const char* line = i % 2 ? "19900\r\n" : "20000\r\n";
      if (write(master, line, 7) != 7) break;
      written[i] = Clock::now();
      sent = i + 1;
    }
    cpu = CpuSeconds(RUSAGE_THREAD);
  }
  std::thread thread_;
};

}  // namespace bench

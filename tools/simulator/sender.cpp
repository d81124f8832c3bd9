#include "tools/simulator/sender.h"

#include <poll.h>
#include <signal.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <memory>
#include <system_error>

#include "tools/simulator/device_link.h"
#include "tools/simulator/line_generator.h"
#include "tools/simulator/pty_device.h"

namespace sim {

namespace {

volatile sig_atomic_t g_stop = 0;

void OnStopSignal(int) {
  g_stop = 1;
}

// SIGINT and SIGTERM stay blocked except inside ppoll, so a signal can never slip in
// between the check of g_stop and the wait.
sigset_t BlockStopSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigset_t stop, previous;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  sigprocmask(SIG_BLOCK, &stop, &previous);
  sigdelset(&previous, SIGINT);
  sigdelset(&previous, SIGTERM);
  return previous;
}

int64_t NowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * int64_t{1000000000} + now.tv_nsec;
}

class Pacer {
 public:
  Pacer(PtyDevice& device, sigset_t wait_mask) : device_(device), wait_mask_(wait_mask) {}

  // Waits until the monotonic time `deadline_ns`, serving the port meanwhile. False when
  // a stop signal came.
  bool WaitUntil(int64_t deadline_ns) {
    while (!g_stop) {
      device_.Service();
      const int64_t left = deadline_ns - NowNs();
      if (left <= 0) return true;
      Sleep(left);
    }
    return false;
  }

  // Waits while `reader_wanted` differs from whether a reader is there. False on a stop
  // signal.
  bool WaitForReader(bool reader_wanted) {
    while (!g_stop && device_.ReaderPresent() != reader_wanted) {
      device_.Service();
      Sleep(kReaderCheckNs);
    }
    return !g_stop;
  }

 private:
  static constexpr int64_t kReaderCheckNs = 20000000;

  void Sleep(int64_t ns) {
    // With a reader, the master wakes us when it writes or goes away; without one it
    // reports a hang-up all the time, so then we only sleep.
    pollfd fd{device_.master_fd(), POLLIN, 0};
    const bool reader = device_.ReaderPresent();
    const timespec timeout{static_cast<time_t>(ns / 1000000000),
                           static_cast<long>(ns % 1000000000)};
    ppoll(reader ? &fd : nullptr, reader ? 1 : 0, &timeout, &wait_mask_);
  }

  PtyDevice& device_;
  sigset_t wait_mask_;
};

void Echo(std::ostream& err, const std::string& text, SendResult result) {
  err << text;
  if (result == SendResult::kNoReader) err << "\t(nobody listening)";
  if (result == SendResult::kBufferFull) err << "\t(buffer full, lost)";
  err << '\n';
}

struct Totals {
  int64_t sent = 0;
  int64_t lost_full = 0;
};

// Sends `limit` lines (0: no limit); returns false when stopped by a signal. `next_due`
// is the time the line after the last one would have been sent.
bool SendLines(const Options& options, LineGenerator& generator, int64_t limit, PtyDevice& device,
               Pacer& pacer, std::ostream& err, Totals& totals, int64_t& next_due) {
  next_due = NowNs();
  for (int64_t sent = 0; limit == 0 || sent < limit; ++sent) {
    const std::string text = generator.Next().text;
    const std::string bytes = text + "\r\n";
    if (!pacer.WaitUntil(next_due)) return false;
    const SendResult result = device.Send(bytes);
    ++totals.sent;
    if (result == SendResult::kBufferFull) ++totals.lost_full;
    if (options.echo) Echo(err, text, result);
    const int64_t interval = LineIntervalNs(options.rate, bytes.size());
    next_due += interval;
    // After a stall (suspended, overloaded) start afresh instead of catching up in a
    // burst faster than the line allows.
    if (NowNs() > next_due + interval) next_due = NowNs();
  }
  return true;
}

// How long an unplug waits for a slow reader to take the last lines.
constexpr int kTakeBoundMs = 3000;

// Waits `ns` while unplugged; false when a stop signal came.
bool StayAway(int64_t ns, const sigset_t& wait_mask) {
  for (const int64_t end = NowNs() + ns; !g_stop && NowNs() < end;) {
    const int64_t left = end - NowNs();
    const timespec timeout{static_cast<time_t>(left / 1000000000),
                           static_cast<long>(left % 1000000000)};
    ppoll(nullptr, 0, &timeout, &wait_mask);
  }
  return !g_stop;
}

// One time plugged in: the device on a new terminal (behind its link) until its lines
// are sent and taken, or until the port closes after --count. False when stopped.
bool PlugIn(const Options& options, LineGenerator& generator, const sigset_t& wait_mask,
            std::ostream& out, std::ostream& err, Totals& totals) {
  PtyDevice device;
  std::unique_ptr<DeviceLink> link;
  if (!options.link.empty()) link = std::make_unique<DeviceLink>(options.link, device.path());
  out << device.path() << std::endl;
  Pacer pacer(device, wait_mask);
  if (options.wait_reader && !pacer.WaitForReader(true)) return false;
  int64_t next_due = 0;
  if (!SendLines(options, generator, std::max(options.count, options.close_after), device, pacer,
                 err, totals, next_due))
    return false;
  if (options.close_after > 0) {
    if (!pacer.WaitUntil(next_due)) return false;
    device.AwaitTaken(kTakeBoundMs);
  } else if (options.count > 0) {
    pacer.WaitForReader(false);
  }
  // The name goes before the terminal: it never leads to a number set free.
  if (link) link->Remove();
  return !g_stop;
}

}  // namespace

int64_t LineIntervalNs(double rate, size_t bytes) {
  const double by_rate = 1e9 / rate;
  const double on_wire = static_cast<double>(bytes) * kBitsPerByte / kBaud * 1e9;
  return std::llround(std::max(by_rate, on_wire));
}

int RunDevice(const Options& options, std::ostream& out, std::ostream& err) {
  const sigset_t wait_mask = BlockStopSignals();
  try {
    LineGenerator generator(options.seed, options.bad);  // one sequence across replugs
    Totals totals;
    const int64_t away = std::llround(options.replug_after * 1e9);
    while (PlugIn(options, generator, wait_mask, out, err, totals) && away > 0 &&
           StayAway(away, wait_mask)) {
    }
    if (totals.lost_full > 0)
      err << "tavrolin-sim: " << totals.lost_full
          << " lines lost because the reader did not take them\n";
    return 0;
  } catch (const std::exception& e) {
    err << "tavrolin-sim: " << e.what() << '\n';
    return 1;
  }
}

}  // namespace sim

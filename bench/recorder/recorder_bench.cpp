// The windowless recorder waiting for its device, and coming back:
//  1. tavrolin-record runs as a child whose pseudo-terminal went away; its processor
//     time (all threads, from /proc/<pid>/task/*/schedstat) over the wait is scaled to
//     a minute. Target: under 5 ms a minute.
//  2. The recorder's loop runs in this process; a device streaming a value every 20 ms
//     is unplugged and plugged in again behind the same symlink at a random moment. The
//     delay from its return to the first value logged (accepted into the new log) and
//     to that value being readable in the file. Target: under 1.5 s.
//  3. tavrolin-record takes values as fast as a pseudo-terminal brings them: its
//     processor time per value logged (the log, its time marks, the grid watch), to be
//     compared with an older build's (the environment's TAVROLIN_RECORD_EXE names it).
// Arguments: [seconds of waiting, default 20] [rounds of reconnecting, default 10]
// [values streamed, default 100000].
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

#include "tests/support/tempdir.h"
#include "tools/recorder/session.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A pseudo-terminal behind `link`, sending a value every 20 ms while `streaming`.
class Device {
 public:
  explicit Device(std::string link) : link_(std::move(link)) {}
  ~Device() { Unplug(); }
  void PlugIn() {
    int slave;
    char name[128];
    if (openpty(&master_, &slave, name, nullptr, nullptr) != 0) std::exit(1);
    close(slave);
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    std::filesystem::remove(link_);
    std::filesystem::create_symlink(name, link_);
    streaming_ = true;
    sender_ = std::thread([this] {
      // Until the recorder opens the other end, writes fail (EIO); the device goes on.
      while (streaming_) {
        if (write(master_, "20000\r\n", 7) < 0) {
        }
        std::this_thread::sleep_for(20ms);
      }
    });
  }
  void Unplug() {
    streaming_ = false;
    if (sender_.joinable()) sender_.join();
    std::filesystem::remove(link_);  // the name goes with the device
    if (master_ >= 0) close(master_);
    master_ = -1;
  }

 private:
  std::string link_;
  int master_ = -1;
  std::atomic<bool> streaming_{false};
  std::thread sender_;
};

std::string RecorderExe() {
  const char* other = std::getenv("TAVROLIN_RECORD_EXE");
  return other && *other ? other : TAVROLIN_RECORD_EXE;
}

long long CpuNanoseconds(pid_t pid) {
  long long total = 0;
  std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  for (auto& task : std::filesystem::directory_iterator(tasks)) {
    std::ifstream in(task.path() / "schedstat");
    long long ns = 0;
    in >> ns;
    total += ns;
  }
  return total;
}

// The processor time of a thread that does nothing but wait one second at a time: what
// waking once a second costs on this machine.
long long BareWaitsNanoseconds(double seconds) {
  long long used = 0;
  std::thread([&] {
    std::mutex lock;
    std::condition_variable never;
    auto end = Clock::now() +
               std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    auto cpu = [] {
      timespec t;
      clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
      return t.tv_sec * 1000000000LL + t.tv_nsec;
    };
    long long start = cpu();
    while (Clock::now() < end) {
      std::unique_lock<std::mutex> hold(lock);
      never.wait_until(hold, std::min(end, Clock::now() + 1s), [] { return false; });
    }
    used = cpu() - start;
  }).join();
  return used;
}

void WaitingCpu(double seconds) {
  TempDir dir;
  std::string link = dir.File("meter");
  Device device(link);
  device.PlugIn();
  int err[2];
  if (pipe2(err, O_CLOEXEC) != 0) std::exit(1);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  std::string exe = RecorderExe(), folder = dir.path.string();
  std::vector<char*> argv{exe.data(), link.data(), const_cast<char*>("--dir"), folder.data(),
                          nullptr};
  pid_t pid;
  if (posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ) != 0) std::exit(1);
  posix_spawn_file_actions_destroy(&actions);
  close(err[1]);
  std::this_thread::sleep_for(1s);
  device.Unplug();
  std::this_thread::sleep_for(1500ms);  // the loss is handled, the event thread gone
  long long before = CpuNanoseconds(pid);
  auto start = Clock::now();
  long long floor = BareWaitsNanoseconds(seconds);  // meanwhile, for comparison
  long long after = CpuNanoseconds(pid);
  double waited = std::chrono::duration<double>(Clock::now() - start).count();
  kill(pid, SIGTERM);
  int status;
  waitpid(pid, &status, 0);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(err[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  close(err[0]);
  bool waitedForIt = text.find(" lost ") != std::string::npos;
  std::printf("waiting for the device (tavrolin-record, %.0f s, %s)\n", waited,
              waitedForIt ? "device lost as planned" : "NO LOSS SEEN");
  std::printf("  processor time: %.3f ms in %.0f s = %.3f ms per minute of waiting (target < 5)\n",
              (after - before) / 1e6, waited, (after - before) / 1e6 / waited * 60);
  std::printf(
      "  for comparison, a bare timed wait once a second on this machine: %.3f ms per minute\n",
      floor / 1e6 / waited * 60);
}

// Hears the recorder on its own thread.
struct Watch : RecordingObserver {
  std::atomic<int> status{-1};
  std::atomic<long long> firstValueNs{0};  // since the epoch of Clock, after a resume
  void ValueAccepted(plat::TDateTime, const std::string&, double) override {
    long long zero = 0;
    firstValueNs.compare_exchange_strong(zero, Clock::now().time_since_epoch().count());
  }
  void StatusChanged(RecordingStatus s) override { status = static_cast<int>(s); }
};

bool Until(const std::function<bool()>& done, std::chrono::milliseconds bound = 10s) {
  auto end = Clock::now() + bound;
  while (!done()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

std::vector<std::filesystem::path> Logs(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> logs;
  for (auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().filename().string().rfind("NetzLog_", 0) == 0) logs.push_back(e.path());
  return logs;
}

// A log begun after `logsBefore` holds a value line.
bool ValueInNewestLog(const std::filesystem::path& dir, size_t logsBefore) {
  std::vector<std::filesystem::path> logs = Logs(dir);
  if (logs.size() <= logsBefore) return false;
  std::sort(logs.begin(), logs.end());
  std::ifstream in(logs.back(), std::ios::binary);
  std::string text{std::istreambuf_iterator<char>(in), {}};
  return text.find("\r\n") != text.rfind("\r\n");
}

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * v.size()))];
}

void ReconnectLatency(int rounds) {
  TempDir dir;
  std::filesystem::current_path(dir.path);
  std::string link = dir.File("meter");
  Device device(link);
  device.PlugIn();
  Watch watch;
  std::atomic<bool> stop{false}, started{false};
  std::ostringstream events;
  std::thread loop([&] {
    RecordSession session(events);
    session.Recorder().AddObserver(&watch);
    started = session.Start(link);
    if (started) session.Run([&] { return stop.load(); });
    session.Stop();
    session.Recorder().RemoveObserver(&watch);
  });
  std::mt19937 random(7);
  std::vector<double> toValue, toFile;
  int failed = 0;
  for (int round = 0; round < rounds; ++round) {
    std::this_thread::sleep_for(300ms);
    device.Unplug();
    if (!Until(
            [&] { return watch.status == static_cast<int>(RecordingStatus::WaitingForDevice); })) {
      ++failed;
      break;
    }
    size_t logsBefore = Logs(dir.path).size();
    std::this_thread::sleep_for(std::chrono::milliseconds(500 + random() % 1000));
    watch.firstValueNs = 0;
    watch.status = -1;
    auto back = Clock::now();
    device.PlugIn();
    bool value = Until([&] {
      return watch.status == static_cast<int>(RecordingStatus::Recording) &&
             watch.firstValueNs != 0;
    });
    bool file = Until([&] { return ValueInNewestLog(dir.path, logsBefore); });
    if (!value || !file) {
      std::printf("round %d: %s\n", round, value ? "no value in the file" : "no value logged");
      ++failed;
      continue;
    }
    toValue.push_back(
        std::chrono::duration<double>(Clock::time_point(Clock::duration(watch.firstValueNs)) - back)
            .count());
    toFile.push_back(std::chrono::duration<double>(Clock::now() - back).count());
  }
  stop = true;
  loop.join();
  std::filesystem::current_path("/");
  std::printf("reconnect (%d rounds, value every 20 ms, return at a random moment)%s\n", rounds,
              failed ? " SOME ROUNDS FAILED" : "");
  if (failed || !started) std::printf("%s", events.str().c_str());
  if (toValue.empty()) return;
  std::printf("  return -> first value logged:  median %.3f s, max %.3f s (target < 1.5)\n",
              Percentile(toValue, 0.5), *std::max_element(toValue.begin(), toValue.end()));
  std::printf("  return -> value in the file:   median %.3f s, max %.3f s\n",
              Percentile(toFile, 0.5), *std::max_element(toFile.begin(), toFile.end()));
}

// Bytes of value lines in the logs of `dir`.
size_t LoggedBytes(const std::filesystem::path& dir) {
  size_t bytes = 0;
  for (const auto& log : Logs(dir)) {
    if (log.extension() != ".txt") continue;
    std::ifstream in(log, std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(in), {}};
    const size_t header = text.find('\n');
    if (header != std::string::npos) bytes += text.size() - header - 1;
  }
  return bytes;
}

void RecordingCpu(int values) {
  TempDir dir;
  std::string link = dir.File("meter");
  int master, slave;
  char name[128];
  if (openpty(&master, &slave, name, nullptr, nullptr) != 0) std::exit(1);
  fcntl(master, F_SETFD, FD_CLOEXEC);
  fcntl(slave, F_SETFD, FD_CLOEXEC);
  std::filesystem::create_symlink(name, link);
  std::string exe = RecorderExe(), folder = dir.path.string();
  std::vector<char*> argv{exe.data(), link.data(), const_cast<char*>("--dir"), folder.data(),
                          nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  if (posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ) != 0) std::exit(1);
  posix_spawn_file_actions_destroy(&actions);
  // The first value has nothing to compare with and is not logged.
  if (write(master, "20000\r\n", 7) != 7 || !Until([&] { return Logs(dir.path).size() > 0; }))
    std::exit(1);
  std::this_thread::sleep_for(1s);
  const long long before = CpuNanoseconds(pid);
  const auto start = Clock::now();
  std::string block;
  for (int i = 0; i < 1000; ++i) block += "20000\r\n";
  for (int sent = 0; sent < values; sent += 1000)
    for (size_t done = 0; done < block.size();) {
      const ssize_t n = write(master, block.data() + done, block.size() - done);
      if (n <= 0) std::exit(1);
      done += static_cast<size_t>(n);
    }
  const bool all = Until([&] { return LoggedBytes(dir.path) >= size_t(values) * 7; }, 60s);
  const long long after = CpuNanoseconds(pid);
  const double took = std::chrono::duration<double>(Clock::now() - start).count();
  kill(pid, SIGTERM);
  int status;
  waitpid(pid, &status, 0);
  close(master);
  close(slave);
  std::printf("recording at the full line rate (%s, %d values in %.2f s)%s\n", exe.c_str(), values,
              took, all ? "" : " NOT ALL LOGGED");
  std::printf("  processor time: %.3f us per value\n", (after - before) / 1e3 / values);
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = argc > 1 ? std::atof(argv[1]) : 20;
  int rounds = argc > 2 ? std::atoi(argv[2]) : 10;
  int values = argc > 3 ? std::atoi(argv[3]) : 100000;
  if (seconds > 0) WaitingCpu(seconds);
  if (rounds > 0) ReconnectLatency(rounds);
  if (values > 0) RecordingCpu(values);
}

// The recorder's web page under load, at the device's full line rate (4800 baud, 7
// characters a line: 68.57 values a second):
//  1. tavrolin-record --http runs as a child on a pseudo-terminal with no stream, one and
//     32 following /stream (as a page does: a value a second), then 32 following
//     /stream?rate=full, with a client fetching / and /chart.png as fast as it can.
//     Figures: values lost (the log and every full-rate stream against what was sent),
//     the full-rate stream's latency from the line's end at the terminal to the event
//     read by the client (median, 99th percentile), the child's processor share (all its
//     threads, /proc) and its context switches a line, each against the run without a
//     stream (targets: one stream at most 1.3 times, 32 at most 2 times its share).
//  2. 200 connections that send their request a byte every half second beside a real
//     client: the time it waits for its answer.
//  3. The recorder's core in this process with the page's feed, the live grid analysis
//     and the server, 32 streams reading: the time the recording thread spends per value
//     with them, against the same without. Target: under 20 us added per value.
// Arguments: [seconds, default 20].
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gridwatch/gridwatch.h"
#include "live/liverecorder.h"
#include "platform/datetime.h"
#include "platform/numtext.h"
#include "tests/support/httpclient.h"
#include "tests/support/linerate.h"
#include "tests/support/tempdir.h"
#include "tools/web/feed.h"
#include "tools/web/webserver.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kStreams = 32;

// A client of /stream: the moment each frequency event arrived, in order.
class StreamClient {
 public:
  // The n-th stream comes from an address of its own for each few.
  StreamClient(int port, bool full, int n) : socket_(httptest::ConnectFrom(port, 2 + n / 8)) {
    const std::string request = std::string("GET /stream") + (full ? "?rate=full" : "") +
                                " HTTP/1.1\r\nHost: bench\r\n\r\n";
    if (socket_ < 0 || write(socket_, request.data(), request.size()) < 0) std::exit(1);
    thread_ = std::thread([this] { Read(); });
  }
  ~StreamClient() {
    shutdown(socket_, SHUT_RDWR);
    thread_.join();
    close(socket_);
  }
  // The arrivals of the events after the first `skip` (those of the stream's start).
  std::vector<Clock::time_point> Arrivals() {
    std::lock_guard<std::mutex> lock(mutex_);
    return arrivals_;
  }

 private:
  void Read() {
    char buffer[65536];
    std::string pending;
    for (ssize_t n; (n = read(socket_, buffer, sizeof buffer)) > 0;) {
      const Clock::time_point now = Clock::now();
      pending.append(buffer, static_cast<size_t>(n));
      for (size_t at; (at = pending.find("event: frequency\n")) != std::string::npos;) {
        std::lock_guard<std::mutex> lock(mutex_);
        arrivals_.push_back(now);
        pending.erase(0, at + 17);
      }
      if (pending.size() > 17) pending.erase(0, pending.size() - 17);
    }
  }

  int socket_;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<Clock::time_point> arrivals_;
};

// Fetches / and /chart.png one after the other until stopped; counts what it got.
class PageClient {
 public:
  explicit PageClient(int port) : port_(port), thread_([this] { Run(); }) {}
  ~PageClient() {
    stop_ = true;
    thread_.join();
  }
  long Fetched() const { return fetched_; }
  long Failed() const { return failed_; }
  std::string FirstFailure() {
    std::lock_guard<std::mutex> lock(mutex_);
    return firstFailure_;
  }

 private:
  void Run() {
    const char* paths[] = {"/", "/chart.png"};
    for (int k = 0; !stop_; ++k) {
      int s = httptest::Connect(port_);
      std::string request = std::string("GET ") + paths[k % 2] + " HTTP/1.1\r\nHost: b\r\n\r\n";
      bool ok = s >= 0 && write(s, request.data(), request.size()) > 0;
      std::string answer;
      char buffer[65536];
      for (ssize_t n; ok && (n = read(s, buffer, sizeof buffer)) > 0;)
        answer.append(buffer, static_cast<size_t>(n));
      if (s >= 0) close(s);
      if (ok && answer.rfind("HTTP/1.1 200", 0) == 0) {
        ++fetched_;
      } else if (failed_++ == 0) {
        std::lock_guard<std::mutex> lock(mutex_);
        firstFailure_ = std::string(paths[k % 2]) + ": " + answer.substr(0, answer.find('\r'));
      }
    }
  }

  int port_;
  std::atomic<bool> stop_{false};
  std::atomic<long> fetched_{0}, failed_{0};
  std::mutex mutex_;
  std::string firstFailure_;
  std::thread thread_;
};

// The period of the n-th value: within the gate of the one before, and a drop now and
// then, so that the live grid analysis has events to tell.
int Period(int n) {
  return (n / 300) % 2 ? 20040 : 20000 + n % 5;
}

// Voluntary and forced context switches of all the process's threads.
long ContextSwitches(pid_t pid) {
  long sum = 0;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code ec;
  for (auto& t : std::filesystem::directory_iterator(tasks, ec)) {
    std::ifstream in(t.path() / "status");
    for (std::string line; std::getline(in, line);)
      if (line.find("ctxt_switches:") != std::string::npos)
        sum += std::atol(line.c_str() + line.find(':') + 1);
  }
  return sum;
}

// Nanoseconds all the process's threads have run (the scheduler's own count: clock
// ticks are too coarse for a process that sleeps 99 % of the time).
long long ProcessNanoseconds(pid_t pid) {
  long long sum = 0;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code ec;
  for (auto& t : std::filesystem::directory_iterator(tasks, ec)) {
    std::ifstream in(t.path() / "schedstat");
    long long ran = 0;
    if (in >> ran) sum += ran;
  }
  return sum;
}

struct ChildFigures {
  double share = 0;  // of one core
  double switchesALine = 0;
};

ChildFigures Child(double seconds, int streamCount, bool full, bool pages) {
  TempDir dir;
  int master, slave;
  char name[128];
  if (openpty(&master, &slave, name, nullptr, nullptr) != 0) std::exit(1);
  fcntl(master, F_SETFD, FD_CLOEXEC);
  fcntl(slave, F_SETFD, FD_CLOEXEC);
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) std::exit(1);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
  std::vector<std::string> args{TAVROLIN_RECORD_EXE, name,     "--dir",
                                dir.path.string(),   "--http", "0"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawn(&pid, TAVROLIN_RECORD_EXE, &actions, nullptr, argv.data(), environ) != 0)
    std::exit(1);
  close(fds[1]);
  std::string err;
  int port = 0;
  char buffer[512];
  while (port == 0 || err.find("recording from") == std::string::npos) {
    ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n <= 0) std::exit(1);
    err.append(buffer, static_cast<size_t>(n));
    size_t at = err.find("web page at http://127.0.0.1:");
    if (at != std::string::npos && err.find('/', at + 29) != std::string::npos)
      port = std::atoi(err.c_str() + at + 29);
  }
  std::vector<std::unique_ptr<StreamClient>> streams;
  for (int i = 0; i < streamCount; ++i)
    streams.push_back(std::make_unique<StreamClient>(port, full, i));
  std::this_thread::sleep_for(500ms);  // the streams are open
  std::unique_ptr<PageClient> page;
  if (pages) page = std::make_unique<PageClient>(port);

  const int values = static_cast<int>(seconds * 1e9 / kLineGap.count());
  std::vector<Clock::time_point> sent;
  const long long ranBefore = ProcessNanoseconds(pid);
  const long switchesBefore = ContextSwitches(pid);
  const Clock::time_point begun = Clock::now();
  Clock::time_point next = begun;
  for (int n = 0; n < values; ++n) {
    std::this_thread::sleep_until(next);
    next += kLineGap;
    char line[8];
    std::snprintf(line, sizeof line, "%05d\r\n", Period(n));
    if (write(master, line, 7) != 7) std::exit(1);
    sent.push_back(Clock::now());
  }
  const double wall = std::chrono::duration<double>(Clock::now() - begun).count();
  const long long ran = ProcessNanoseconds(pid) - ranBefore;
  const long switches = ContextSwitches(pid) - switchesBefore;
  std::this_thread::sleep_for(1500ms);  // the last values reach the log and the streams
  const long fetched = page ? page->Fetched() : 0, failed = page ? page->Failed() : 0;
  const std::string firstFailure = page ? page->FirstFailure() : "";
  page.reset();
  kill(pid, SIGTERM);
  int status;
  waitpid(pid, &status, 0);

  long logged = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.path)) {
    std::ifstream log(e.path());
    for (std::string line; std::getline(log, line);) ++logged;
    --logged;  // the header
  }
  // The first value has none before it to be gated against: it is not logged, nor sent.
  std::vector<double> latencies;
  long short_ = 0;
  for (auto& s : streams) {
    std::vector<Clock::time_point> got = s->Arrivals();
    if (got.size() < static_cast<size_t>(values - 1)) ++short_;
    for (size_t i = 0; i + 1 < sent.size() && i < got.size(); ++i)
      latencies.push_back(std::chrono::duration<double, std::milli>(got[i] - sent[i + 1]).count());
  }
  ChildFigures figures;
  figures.share = 100.0 * double(ran) / 1e9 / wall;
  figures.switchesALine = double(switches) / values;
  std::printf("child tavrolin-record, %d values in %.1f s (%.2f a second), %d %s streams%s\n",
              values, wall, values / wall, streamCount, full ? "full-rate" : "a-value-a-second",
              pages ? ", pages fetched" : "");
  std::printf("  logged %ld of %d (lost: %ld)\n", logged, values - 1, values - 1 - logged);
  if (full) {
    std::printf("  streams missing values: %ld of %d\n", short_, streamCount);
    std::printf(
        "  stream latency, line end to event read: median %.2f ms, 99th percentile %.2f ms"
        " (target: median under 5 ms)\n",
        Percentile(latencies, 0.5), Percentile(latencies, 0.99));
  } else if (streamCount > 0) {
    size_t least = SIZE_MAX;
    for (auto& s : streams) least = std::min(least, s->Arrivals().size());
    std::printf("  values a stream got: at least %zu in %.1f s\n", least, wall);
  }
  if (pages)
    std::printf("  page and chart fetched %ld times meanwhile (%ld failed%s%s)\n", fetched, failed,
                failed ? ", the first: " : "", firstFailure.c_str());
  std::printf("  processor share of the child: %.2f %% of one core, %.2f context switches a line\n",
              figures.share, figures.switchesALine);
  return figures;
}

// The recorder's core in this process: the time of each value's bytes through it.
double CoreMicros(bool web, bool full, int values) {
  TempDir dir;
  plat::SetDecimalSeparator('.');
  CoreRecorder core;
  LiveRecorder& live = core.live;
  live.SetLogFolder(dir.path.string());
  web::Feed feed("bench");
  GridWatch watch;
  struct Relay : GridWatchListener {
    web::Feed& feed;
    explicit Relay(web::Feed& f) : feed(f) {}
    void GridTimeMoved(const std::string& json, bool) override { feed.Put("gridtime", json); }
    void EventFound(const std::string& json, const std::string&) override {
      feed.Put("event", json);
    }
  } relay(feed);
  std::unique_ptr<web::WebServer> server;
  std::vector<std::unique_ptr<StreamClient>> streams;
  if (web) {
    web::HttpOptions o;
    o.enabled = true;
    server = std::make_unique<web::WebServer>(o, feed, dir.path.string(), "bench");
    watch.AddListener(&relay);
    live.AddObserver(&feed);
    live.AddObserver(&watch);
    for (int i = 0; i < kStreams; ++i)
      streams.push_back(std::make_unique<StreamClient>(server->Port(), full, i));
    std::this_thread::sleep_for(500ms);
  }
  core.StartPrimed("bench");
  std::vector<double> micros;
  Clock::time_point next = Clock::now();
  for (int n = 0; n < values; ++n) {
    std::this_thread::sleep_until(next);
    next += kLineGap;
    char line[8];
    std::snprintf(line, sizeof line, "%05d\r\n", Period(n));
    const Clock::time_point t0 = Clock::now();
    live.TakeBytes(line, 7);
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
  }
  live.Stop();
  streams.clear();
  server.reset();
  std::printf("  %s: median %.2f us, 99th percentile %.2f us a value\n",
              !web ? "without"
              : full
                  ? "with the page (feed, grid analysis, server, 32 full-rate streams)"
                  : "with the page (feed, grid analysis, server, 32 streams of a value a second)",
              Percentile(micros, 0.5), Percentile(micros, 0.99));
  return Percentile(micros, 0.5);
}

// 200 connections sending a request a byte every half second, each anew once the server
// has ended it, and a real client beside them: how long it waits for its answer.
void HalfOpen() {
  TempDir dir;
  web::Feed feed("bench");
  web::HttpOptions o;
  o.enabled = true;
  web::WebServer server(o, feed, dir.path.string(), "bench");
  const int port = server.Port();
  constexpr int kHalfOpen = 200;
  std::atomic<bool> stop{false};
  std::atomic<long> ended{0};
  std::thread attacker([&] {
    const std::string request = "GET / HTTP/1.1\r\nHost: x";
    std::vector<std::pair<int, size_t>> sockets;
    for (int i = 0; i < kHalfOpen; ++i) sockets.push_back({httptest::Connect(port), 0});
    while (!stop) {
      for (auto& [s, sent] : sockets) {
        char buffer[1024];
        const ssize_t n = recv(s, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {  // answered or ended
          close(s);
          ++ended;
          s = httptest::Connect(port);
          sent = 0;
        }
        if (s >= 0 && send(s, &request[sent++ % request.size()], 1, MSG_NOSIGNAL) < 0) sent = 0;
      }
      std::this_thread::sleep_for(500ms);
    }
    for (auto& [s, sent] : sockets) close(s);
  });
  std::this_thread::sleep_for(4s);  // every connection open, the first ones ended by the server
  std::vector<double> waits;
  for (int k = 0; k < 20; ++k) {
    const Clock::time_point t0 = Clock::now();
    int s = httptest::Connect(port);
    const char request[] = "GET / HTTP/1.1\r\nHost: b\r\n\r\n";
    char buffer[64];
    if (s >= 0 && write(s, request, sizeof request - 1) > 0 && read(s, buffer, sizeof buffer) > 0)
      waits.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    if (s >= 0) close(s);
    std::this_thread::sleep_for(250ms);
  }
  stop = true;
  attacker.join();
  std::printf(
      "beside %d half-open connections (%ld ended by the server): a real client answered %zu of "
      "20 times, median %.1f ms, longest %.1f ms (target: within 1 s)\n",
      kHalfOpen, ended.load(), waits.size(), Percentile(waits, 0.5), Percentile(waits, 1.0));
}

}  // namespace

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  const double seconds = argc > 1 ? std::atof(argv[1]) : 20;
  const ChildFigures none = Child(seconds, 0, false, false);
  const ChildFigures one = Child(seconds, 1, false, false);
  const ChildFigures many = Child(seconds, kStreams, false, false);
  std::printf(
      "cost against no stream: one stream %.2f times (target: at most 1.3), %d streams"
      " %.2f times (target: at most 2)\n",
      one.share / none.share, kStreams, many.share / none.share);
  Child(seconds, kStreams, true, true);
  HalfOpen();
  std::printf("recording thread, %d values at the line's rate:\n",
              static_cast<int>(seconds * 1e9 / kLineGap.count()));
  const int values = static_cast<int>(seconds * 1e9 / kLineGap.count());
  const double without = CoreMicros(false, false, values);
  const double with = CoreMicros(true, false, values);
  const double withFull = CoreMicros(true, true, values);
  std::printf(
      "  added by the page: %.2f us a value, with full-rate streams %.2f us (target: under 20 "
      "us)\n",
      with - without, withFull - without);
  return 0;
}

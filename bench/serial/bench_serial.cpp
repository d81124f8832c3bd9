// bench_serial [idle seconds (10)] [bytes (500)]
//
// Opens the slave side of a pseudo-terminal with the serial component and reports
// 1. the processor time the event thread uses while nothing arrives, and
// 2. the delay from a byte written on the master side to OnRxChar on the main thread,
//    once with the plain queued hand-over and once with the Qt one the program uses.
#include <dirent.h>
#include <pty.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "serial/commint.h"
#include "serial/qthandover.h"

namespace {

using Clock = std::chrono::steady_clock;

std::set<int> Threads() {
  std::set<int> ids;
  if (DIR* dir = opendir("/proc/self/task")) {
    while (dirent* entry = readdir(dir))
      if (entry->d_name[0] != '.') ids.insert(std::atoi(entry->d_name));
    closedir(dir);
  }
  return ids;
}

// Nanoseconds a thread of this process has spent on a processor.
long long CpuNs(int tid) {
  std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/schedstat");
  long long ns = -1;
  in >> ns;
  return ns;
}

struct TPty {
  int master = -1, slave = -1;
  std::string path;
  TPty() {
    char name[128];
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
      std::perror("openpty");
      std::exit(1);
    }
    path = name;
  }
  ~TPty() {
    close(master);
    close(slave);
  }
  void Send(char c) const {
    if (write(master, &c, 1) != 1) std::perror("write");
  }
};

void Report(const char* what, std::vector<double> us) {
  if (us.empty()) {
    std::printf("%s: no samples\n", what);
    return;
  }
  std::sort(us.begin(), us.end());
  auto at = [&](double q) {
    return us[std::min(us.size() - 1, size_t(q * (us.size() - 1) + 0.5))];
  };
  std::printf("%s: %zu bytes, median %.1f us, 99th percentile %.1f us, max %.1f us\n", what,
              us.size(), at(0.5), at(0.99), us.back());
}

// Idle processor time and latency with the plain hand-over, the main thread waiting in it.
void PlainRun(double idleSeconds, int bytes) {
  TPty pty;
  TQueuedHandOver handOver;
  SetHandOver(&handOver);
  TComm comm;
  comm.SetDeviceName(pty.path);
  comm.SetBaudRate(br4800);
  int received = 0, notifications = 0;
  Clock::time_point arrived;
  comm.OnRxChar = [&](TObject*, int count) {
    arrived = Clock::now();
    ++notifications;
    char buffer[64];
    received += comm.Read(buffer, std::min<int>(count, sizeof buffer));
  };
  const std::set<int> before = Threads();
  comm.Open();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  handOver.ProcessMessages();  // the wake-up from the line settings of Open
  int eventThread = 0;
  for (int id : Threads())
    if (!before.count(id)) eventThread = id;

  const long long cpu0 = CpuNs(eventThread);
  const int notes0 = notifications;
  const auto idleEnd = Clock::now() + std::chrono::duration<double>(idleSeconds);
  while (Clock::now() < idleEnd) handOver.WaitForMessage(100);
  const long long cpu1 = CpuNs(eventThread);
  std::printf(
      "idle %.1f s: event thread (tid %d) used %lld ns of processor time, %d notifications\n",
      idleSeconds, eventThread, cpu1 - cpu0, notifications - notes0);

  std::vector<double> us;
  for (int i = 0; i < bytes; ++i) {
    const int want = received + 1;
    const auto sent = Clock::now();
    pty.Send(char('0' + i % 10));
    while (received < want)
      if (handOver.WaitForMessage(1000) == 0) break;
    if (received >= want)
      us.push_back(std::chrono::duration<double, std::micro>(arrived - sent).count());
  }
  Report("plain hand-over, byte to OnRxChar", us);
  auto thread = comm.EventThread();
  comm.Close();
  while (!thread->WaitForEnd(10)) handOver.ProcessMessages();
  SetHandOver(nullptr);
}

// Latency with the Qt hand-over: the main thread runs Qt's event loop, a writer thread
// sends one byte at a time and waits for OnRxChar to have taken it.
void QtRun(int argc, char** argv, int bytes) {
  QCoreApplication app(argc, argv);
  TPty pty;
  TQtHandOver handOver;
  SetHandOver(&handOver);
  TComm comm;
  comm.SetDeviceName(pty.path);
  std::mutex lock;
  std::condition_variable taken;
  int received = 0;
  Clock::time_point arrived;
  comm.OnRxChar = [&](TObject*, int count) {
    char buffer[64];
    const int n = comm.Read(buffer, std::min<int>(count, sizeof buffer));
    std::lock_guard<std::mutex> guard(lock);
    arrived = Clock::now();
    received += n;
    taken.notify_all();
  };
  comm.Open();
  std::vector<double> us;
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    for (int i = 0; i < bytes; ++i) {
      std::unique_lock<std::mutex> guard(lock);
      const int want = received + 1;
      const auto sent = Clock::now();
      pty.Send(char('0' + i % 10));
      if (!taken.wait_for(guard, std::chrono::seconds(1), [&] { return received >= want; })) break;
      us.push_back(std::chrono::duration<double, std::micro>(arrived - sent).count());
    }
    QMetaObject::invokeMethod(
        &app, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
  });
  app.exec();
  writer.join();
  Report("Qt hand-over, byte to OnRxChar", us);
  comm.Close();
  SetHandOver(nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  const double idleSeconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  const int bytes = argc > 2 ? std::atoi(argv[2]) : 500;
  PlainRun(idleSeconds, bytes);
  QtRun(argc, argv, bytes);
  return 0;
}

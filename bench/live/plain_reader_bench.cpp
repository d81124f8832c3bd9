// bench_plain_reader [seconds (60)] [lines a second (68.6)]
//
// The floors under bench_live's figure, fed as bench_live feeds the window:
// 1. a plain reader: a loop that waits for the pseudo-terminal (poll), reads what has
//    arrived and counts the lines;
// 2. the serial component with the Qt hand-over and a received-characters handler that
//    only reads: the serial event thread and Qt's event loop, without the window.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "linefeeder.h"
#include "serial/commint.h"
#include "serial/qthandover.h"

namespace {

// Owns the master side of a pseudo-terminal until destroyed. The slave side is closed at once, so
// that each run opens it by its name, as it would a serial device.
struct Pty {
  int master = -1;
  std::string name;
  Pty() {
    int slave;
    char path[128];
    if (openpty(&master, &slave, path, nullptr, nullptr) != 0) std::exit(1);
    close(slave);
    name = path;
  }
  ~Pty() { close(master); }
};

void Print(const char* what, const char* device, double seconds, double rate, int sent, int lines,
           double cpu, double wall) {
  std::printf("%s: fed %.0f s at %.1f lines/s through %s, lines sent %d, read %d\n", what, seconds,
              rate, device, sent, lines);
  std::printf("  processor time: %.3f s in %.1f s (%.2f%%)\n", cpu, wall, 100 * cpu / wall);
}

// Polls and reads on the calling thread while the feeder writes on its own. True when the newlines
// read equal the lines sent.
bool PlainRun(double seconds, double rate) {
  Pty pty;
  const int fd = open(pty.name.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  termios t;
  tcgetattr(fd, &t);
  // Raw mode keeps the terminal from translating the input: with CR turned into LF, "20000\r\n"
  // would count as two lines. It also stops the echo to the master side.
  cfmakeraw(&t);
  tcsetattr(fd, TCSANOW, &t);
  const double cpu0 = bench::CpuSeconds(RUSAGE_SELF);
  const auto t0 = bench::Clock::now();
  bench::LineFeeder feeder(pty.master, static_cast<int>(seconds * rate), rate);
  int lines = 0;
  while (!feeder.QuietFor(std::chrono::milliseconds(300))) {
    pollfd p{fd, POLLIN, 0};
    // The timeout of 100 ms lets the loop look at QuietFor again when no more data comes.
    if (poll(&p, 1, 100) <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    // A failed read gives -1 and adds nothing. Counting newlines needs no whole lines, so a line
    // split over two reads still counts once.
    for (ssize_t i = 0; i < n; ++i) lines += buffer[i] == '\n';
  }
  const double wall = std::chrono::duration<double>(bench::Clock::now() - t0).count();
  // The feeder's own processor time is set as its thread ends, so it can be subtracted only after
  // the join.
  feeder.Join();
  Print("plain reader", pty.name.c_str(), seconds, rate, feeder.sent, lines,
        bench::CpuSeconds(RUSAGE_SELF) - cpu0 - feeder.cpu, wall);
  close(fd);
  return lines == feeder.sent;
}

// Here the reading is driven by events: the component calls OnRxChar, and the main thread sits in
// Qt's event loop until the timer finds the feeder quiet.
bool ComponentRun(int argc, char** argv, double seconds, double rate) {
  QCoreApplication app(argc, argv);
  Pty pty;
  TQtHandOver handOver;
  SetHandOver(&handOver);
  TComm comm;
  comm.SetDeviceName(pty.name);
  comm.SetBaudRate(br4800);
  comm.SetMonitorEvents(kAllCommEvents);
  int lines = 0;
  comm.OnRxChar = [&](TObject*, int count) {
    char buffer[4096];
    // Reads no more than the buffer holds, even when a larger count is announced.
    const int n = comm.Read(buffer, std::min<int>(count, sizeof buffer));
    lines += static_cast<int>(std::count(buffer, buffer + n, '\n'));
  };
  comm.Open();
  // The process's time already includes the plain run, so only the difference from here on counts.
  const double cpu0 = bench::CpuSeconds(RUSAGE_SELF), main0 = bench::CpuSeconds(RUSAGE_THREAD);
  const auto t0 = bench::Clock::now();
  bench::LineFeeder feeder(pty.master, static_cast<int>(seconds * rate), rate);
  QTimer done;
  QObject::connect(&done, &QTimer::timeout, [&] {
    if (feeder.QuietFor(std::chrono::milliseconds(300))) app.quit();
  });
  // Every 100 ms the timer checks for 300 ms of quiet, which leaves time for the last lines to
  // arrive; the wall time includes this wait.
  done.start(100);
  app.exec();
  const double mainCpu = bench::CpuSeconds(RUSAGE_THREAD) - main0;
  const double wall = std::chrono::duration<double>(bench::Clock::now() - t0).count();
  feeder.Join();
  Print("serial component, Qt hand-over, handler that only reads", pty.name.c_str(), seconds, rate,
        feeder.sent, lines, bench::CpuSeconds(RUSAGE_SELF) - cpu0 - feeder.cpu, wall);
  std::printf("  of which the main thread: %.3f s (%.2f%%)\n", mainCpu, 100 * mainCpu / wall);
  comm.Close();
  SetHandOver(nullptr);
  return lines == feeder.sent;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 60;
  const double rate = argc > 2 ? std::atof(argv[2]) : bench::kFullRate;
  // Both results are stored before they are combined, so the component is measured even when the
  // plain run fails. At the defaults each run feeds 4114 lines (60 * 68.57, cut to a whole
  // number).
  const bool plain = PlainRun(seconds, rate);
  const bool component = ComponentRun(argc, argv, seconds, rate);
  return plain && component ? 0 : 2;
}

// bench_live [seconds (60)] [lines a second (68.6)]
//
// Feeds the real window (offscreen) through a pseudo-terminal at the line's full rate
// (4800 baud: 7 bytes a line, about 68.6 lines a second) and prints the lines sent,
// received and logged, the processor time the program used, and the latency from a
// line's end to the window showing it (fields and chart).
#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <pty.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "app/image.h"
#include "app/tavrolin.h"
#include "app/zeit_u.h"
#include "linefeeder.h"
#include "serial/qthandover.h"
#include "tests/support/tempdir.h"
#include "tests/support/testdialogs.h"

namespace {

using bench::Clock;

// Refreshes of the image control, seen as paint events.
class PaintWatch : public QObject {
 public:
  std::vector<Clock::time_point> paints;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) paints.push_back(Clock::now());
    return false;
  }
};

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * v.size()))];
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  const double seconds = argc > 1 ? std::atof(argv[1]) : 60;
  const double rate = argc > 2 ? std::atof(argv[2]) : bench::kFullRate;  // lines a second

  TempDir dir;
  std::filesystem::current_path(dir.path);
  TestDialogs dialogs;
  TQtHandOver handOver;
  SetHandOver(&handOver);
  TForm2 form2;
  Form2 = &form2;
  TForm1 form(dir.path.string());
  Form1 = &form;
  form.SetOuterWidth(1108);
  form.SetOuterHeight(658);
  form.show();
  PaintWatch watch, fieldWatch;
  form.Image1->installEventFilter(&watch);
  form.EditRxData->installEventFilter(&fieldWatch);

  int master, slave;
  char name[128];
  if (openpty(&master, &slave, name, nullptr, nullptr) != 0) return 1;
  close(slave);
  form.ComboPort->setEditText(name);
  form.StartButt->click();
  if (!form.Comm1.Enabled()) {
    std::printf("could not open %s: %s\n", name, dialogs.messages.back().c_str());
    return 1;
  }
  form.S.PrevFrequency = 50;            // every value is accepted
  form.Live.SetLastDate(plat::Date());  // no second log at the first line

  const int total = static_cast<int>(seconds * rate);
  const double cpu0 = bench::CpuSeconds(RUSAGE_SELF), main0 = bench::CpuSeconds(RUSAGE_THREAD);
  bench::LineFeeder feeder(master, total, rate);
  const std::vector<Clock::time_point>& written = feeder.written;

  // Each line changes the received field (the values alternate): note when.
  std::vector<Clock::time_point> shown;
  QObject::connect(form.EditRxData, &QLineEdit::textChanged,
                   [&] { shown.push_back(Clock::now()); });
  auto t0 = Clock::now();
  QEventLoop loop;  // not the application's: quitting that would close the window
  QTimer done;
  QObject::connect(&done, &QTimer::timeout, [&] {
    if (feeder.QuietFor(std::chrono::milliseconds(300))) loop.quit();
  });
  done.start(100);
  loop.exec();
  double wall = std::chrono::duration<double>(Clock::now() - t0).count();
  feeder.Join();
  const double mainCpu = bench::CpuSeconds(RUSAGE_THREAD) - main0;
  const double cpu = bench::CpuSeconds(RUSAGE_SELF) - cpu0 - feeder.cpu;
  form.StartButt->click();  // stop: the log is flushed and closed
  std::string log = dir.Read(form.Live.LogFileName());
  int logged = static_cast<int>(std::count(log.begin(), log.end(), '\n')) - 1;

  // Latency: from a line's end written on the far side to the window showing it. The
  // received field is set while the line is handled, and the chart is copied onto the
  // image control in the same call; the repaint follows within a frame of the screen.
  std::vector<double> latency, painted;
  for (size_t i = 0; i < shown.size() && i < written.size(); ++i) {
    latency.push_back(std::chrono::duration<double, std::milli>(shown[i] - written[i]).count());
    auto paint = std::lower_bound(fieldWatch.paints.begin(), fieldWatch.paints.end(), shown[i]);
    if (paint != fieldWatch.paints.end())
      painted.push_back(std::chrono::duration<double, std::milli>(*paint - written[i]).count());
  }
  std::printf("fed %.0f s at %.1f lines/s through %s\n", seconds, rate, name);
  std::printf("lines sent %d, received %zu, logged %d (all accepted)\n", feeder.sent.load(),
              shown.size(), logged);
  std::printf("processor time of the program: %.2f s in %.1f s (%.2f%%)\n", cpu, wall,
              100 * cpu / wall);
  std::printf(
      "  of which the main thread: %.2f s (%.2f%%), the serial event thread and others: %.2f s\n",
      mainCpu, 100 * mainCpu / wall, cpu - mainCpu);
  std::printf("line end to window updated: median %.2f ms, 99th percentile %.2f ms, max %.2f ms\n",
              Percentile(latency, 0.5), Percentile(latency, 0.99), Percentile(latency, 1.0));
  std::printf("line end to its field painted: median %.2f ms, 99th percentile %.2f ms\n",
              Percentile(painted, 0.5), Percentile(painted, 0.99));
  std::printf("repaints: image %zu, received field %zu\n", watch.paints.size(),
              fieldWatch.paints.size());
  std::printf("messages shown: %zu\n", dialogs.messages.size());
  close(master);
  SetHandOver(nullptr);
  return logged == feeder.sent ? 0 : 2;
}

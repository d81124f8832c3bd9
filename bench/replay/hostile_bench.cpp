// Replays hostile logs through the real main window with its real message boxes
// (offscreen), each box closed as soon as it is up, and prints per log the processor
// time, the wall time, the peak memory of the pass and the size of the boxes against
// the screen.
#include <QApplication>
#include <QPushButton>
#include <QRadioButton>

#include <sys/resource.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/tavrolin.h"
#include "app/zeit_u.h"
#include "tests/support/shownbox.h"
#include "tests/support/tempdir.h"
#include "tests/support/windowboxes.h"

namespace {

double CpuSeconds() {
  rusage ru;
  getrusage(RUSAGE_SELF, &ru);
  return ru.ru_utime.tv_sec + ru.ru_stime.tv_sec +
         (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// Peak resident memory since the last reset, in MB (Linux: VmHWM, reset by clear_refs).
long PeakMb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6)) / 1024;
  return -1;
}
void ResetPeak() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

struct Log {
  const char* what;
  std::string content;
};

std::vector<Log> Logs() {
  const size_t tenMb = 10 * 1024 * 1024;
  std::string lfOnly = "15.03.2024 14:03:27\n";
  while (lfOnly.size() < tenMb) lfOnly += "20000\n";
  std::string day = "15.03.2024 00:00:00\r\n";
  for (int i = 0; i < 86400; ++i) day += "20000\r\n";
  return {{"a line of 10 MB", "15.03.2024 14:03:27\r\n" + std::string(tenMb, '7') + "\r\n"},
          {"10 MB with LF alone", lfOnly},
          {"an ordinary day (86400 lines)", day}};
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  TempDir dir;
  WindowBoxes boxes;
  plat::SetDialogs(&boxes);
  dir.Write("Tavrolin.Ini", "[Values]\r\nSerial=0\r\nFile=1\r\nXMax=24\r\n");
  TForm2 form2;
  Form2 = &form2;
  TForm1 form(dir.path.string());
  Form1 = &form;
  form.show();

  for (const Log& log : Logs()) {
    boxes.file = dir.File("log.txt");
    dir.Write("log.txt", log.content);
    boxes.shown.clear();
    ResetPeak();
    long before = PeakMb();
    double cpu = CpuSeconds();
    auto t0 = std::chrono::steady_clock::now();
    form.StartButt->click();
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("%s: %.3f s processor time, %.3f s wall, peak %ld MB (%ld MB before)\n", log.what,
                CpuSeconds() - cpu, wall, PeakMb(), before);
    for (const ShownBox& b : boxes.shown)
      std::printf("  box %d x %d on a screen of %d x %d: %s\n", b.frame.width(), b.frame.height(),
                  b.screen.width(), b.screen.height(), b.Fits() ? "fits" : "DOES NOT FIT");
  }
  plat::SetDialogs(nullptr);
  return 0;
}

// bench_field [texts (600)]
//
// What a new text costs one of the window's fields, in processor time of the main
// thread: set back to back, where all it touches stays in the processor's caches, and one
// at a time at the line's pace (68.6 a second, sleeping in between, as the main thread
// does while recording); each without and with painting the field at once. The paced
// figures have the cost of the sleeping loop alone taken off.
#include <QApplication>
#include <QWidget>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

#include "app/edit.h"
#include "app/programfont.h"
#include "linefeeder.h"

namespace {

// A received line's text, as the recorder shows it, different each time.
QString LineText(int i) {
  return QString::asprintf("14:%02d:%02d %d", i / 60 % 60, i % 60, i % 2 ? 19900 : 20000);
}

// Microseconds of the main thread's processor time per text.
double PerText(int texts, bool paced, const std::function<void(int)>& act) {
  using namespace std::chrono;
  const auto start = bench::Clock::now();
  const double cpu0 = bench::CpuSeconds(RUSAGE_THREAD);
  for (int i = 0; i < texts; ++i) {
    if (paced) std::this_thread::sleep_until(start + duration<double>(i / bench::kFullRate));
    act(i);
  }
  return (bench::CpuSeconds(RUSAGE_THREAD) - cpu0) * 1e6 / texts;
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int texts = argc > 1 ? std::atoi(argv[1]) : 600;
  QWidget window;
  window.setFont(ProgramFont());
  TEdit* field = new TEdit(&window);
  field->setGeometry(96, 8, 89, 21);  // the received field
  window.resize(300, 40);
  window.show();
  for (int i = 0; i < 10; ++i) QApplication::processEvents();

  int n = 0;  // every text differs from the one before
  auto set = [&](int) { field->ShowText(LineText(n++)); };
  auto setAndPaint = [&](int i) {
    set(i);
    field->repaint(field->Inside());
  };
  const double idle = PerText(texts, true, [](int) {});
  std::printf("%d texts of the received field\n", texts);
  std::printf("back to back: set %.1f us, set and painted %.1f us\n", PerText(texts, false, set),
              PerText(texts, false, setAndPaint));
  std::printf("at the line's pace: set %.1f us, set and painted %.1f us (sleeping alone %.1f us)\n",
              PerText(texts, true, set) - idle, PerText(texts, true, setAndPaint) - idle, idle);
  return 0;
}

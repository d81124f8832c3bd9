// Replays a full day's log (86 400 lines around 50 Hz) through the real main window
// (offscreen) and prints the time per pass and per line, the share spent processing
// window messages, and how long a click that arrives during the pass waits.
#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>

#include "app/tavrolin.h"
#include "app/zeit_u.h"
#include "platform/dialogs.h"
#include "tests/support/tempdir.h"
#include "tests/support/testdialogs.h"

namespace {

// A slow wander around 50 Hz, as the grid does it.
void WriteDayLog(const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  out << "15.03.2024 00:00:00\r\n";
  std::mt19937 rng(7);
  std::normal_distribution<double> step(0, 0.0004);
  double f = 50;
  char line[16];
  for (int i = 0; i < 86400; ++i) {
    f += step(rng) - (f - 50) * 0.001;
    std::snprintf(line, sizeof line, "%05d\r\n", static_cast<int>(std::lround(1e6 / f)));
    out << line;
  }
}

double Ms(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  int passes = argc > 1 ? std::atoi(argv[1]) : 5;

  TempDir dir;
  std::string log = dir.File("day.txt");
  WriteDayLog(log);
  TestDialogs dialogs;
  dir.Write("Tavrolin.Ini", "[Values]\r\nSerial=0\r\nFile=1\r\nXMax=24\r\n");
  TForm2 form2;
  Form2 = &form2;
  TForm1 form(dir.path.string());
  Form1 = &form;
  form.resize(1100, 624);
  form.show();

  // A click on another button while the pass draws: how long until its handler runs.
  QPushButton target("click me");
  target.show();
  using Clock = std::chrono::steady_clock;
  Clock::time_point clickPosted, clickHandled;
  QObject::connect(&target, &QPushButton::clicked, [&] { clickHandled = Clock::now(); });

  double best = 1e9, total = 0;
  for (int p = 0; p < passes; ++p) {
    dialogs.fileAnswers.push_back(log);
    clickHandled = {};
    QTimer::singleShot(5, &target, [&] {
      clickPosted = Clock::now();
      QPoint c = target.rect().center();
      QApplication::postEvent(&target,
                              new QMouseEvent(QEvent::MouseButtonPress, c, target.mapToGlobal(c),
                                              Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
      QApplication::postEvent(&target,
                              new QMouseEvent(QEvent::MouseButtonRelease, c, target.mapToGlobal(c),
                                              Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    });
    auto t0 = Clock::now();
    form.StartButt->click();
    double ms = Ms(Clock::now() - t0);
    best = std::min(best, ms);
    total += ms;
    std::printf("pass %d: %.1f ms, %.2f us/line, click waited %s\n", p + 1, ms, ms * 1000 / 86400,
                clickHandled == Clock::time_point{}
                    ? "(pass ended before the click arrived)"
                    : (std::to_string(Ms(clickHandled - clickPosted)) + " ms").c_str());
  }

  // The message processing alone, with nothing pending: the window's, as a pass calls it
  // after every line, and a look at the event queue for every line.
  auto t0 = Clock::now();
  for (int i = 0; i < 86400; ++i) form.ProcessMessages();
  double processing = Ms(Clock::now() - t0);
  t0 = Clock::now();
  for (int i = 0; i < 86400; ++i) QApplication::processEvents();
  double everyLine = Ms(Clock::now() - t0);

  std::printf("\nday of 86400 lines: best %.1f ms, mean %.1f ms per pass (%.2f us per line)\n",
              best, total / passes, best * 1000 / 86400);
  std::printf("message processing: %.1f ms per pass (%.0f%% of the best pass)\n", processing,
              100 * processing / best);
  std::printf("processing the messages after every line would cost %.1f ms\n", everyLine);
  std::printf("messages shown: %zu\n", dialogs.messages.size());
  return 0;
}

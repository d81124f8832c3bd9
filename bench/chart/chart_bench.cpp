// bench_chart [charts per range (20)]
//
// Draws the empty chart of the main window's usual size (1100 x 562) over ranges from
// the ordinary 49.5 .. 50.5 Hz to ranges of millions of grid steps, as a settings file
// can ask for, and prints the time per chart with the lines and labels it drew.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "chart/chartframe.h"
#include "platform/numtext.h"

int main(int argc, char** argv) {
  const int charts = argc > 1 ? std::atoi(argv[1]) : 20;
  plat::SetDecimalSeparator('.');
  const struct {
    double yMin, yMax, xMax;
  } ranges[] = {{49.5, 50.5, 2}, {49.5, 50.5, 50}, {0, 1000, 2},
                {-1e6, 1e6, 50}, {-1e15, 1e15, 2}, {-1.7976931348623157e308, 50.5, 2}};
  std::printf("%-34s %10s %8s %8s\n", "range (Hz, hours)", "ms/chart", "lines", "labels");
  for (const auto& r : ranges) {
    std::unique_ptr<chart::TBitmap> bmp;
    const chart::ChartRange range{0, r.xMax, r.yMin, r.yMax, 14};
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < charts; ++i) chart::SetValues(bmp, range, 1100, 562);
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    char name[64];
    std::snprintf(name, sizeof name, "%g .. %g, 0 .. %g", r.yMin, r.yMax, r.xMax);
    std::printf("%-34s %10.3f %8llu %8llu\n", name, took.count() / charts,
                static_cast<unsigned long long>(bmp->Canvas().LinesDrawn()),
                static_cast<unsigned long long>(bmp->Canvas().TextsDrawn()));
    std::fflush(stdout);
  }
}

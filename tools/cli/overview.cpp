#include "tools/cli/overview.h"

#include <algorithm>
#include <cstdio>

#include "chart/chartframe.h"
#include "chart/grhilf.h"

namespace cli {

namespace {

constexpr int64_t kDay = analysis::kSecondsPerDay;

// The remainders keep both numbers to two digits, so the text fits the buffer; 5 March gives
// "05.03.".
std::string DayText(int64_t localDay) {
  const analysis::CivilDate d = analysis::CivilFromDays(localDay);
  char text[16];
  std::snprintf(text, sizeof text, "%02d.%02d.", d.day % 100, d.month % 100);
  return text;
}

// The chart's frame (Y grid, labels and tolerance lines as the chart draws them) over
// `days` days, with a grey line at each midnight and the date under every k-th.
void DrawFrame(chart::TBitmap& bmp, int64_t firstDay, int64_t days, double ymin, double ymax) {
  const double xmax = double(days);
  GrHilf::SetWorldLimit(0, ymin, xmax, ymax);
  GrHilf::SetBmpLimit(chart::kLeftMargin, 0, bmp.Width(), bmp.Height() - chart::kBottomMargin);
  GrHilf::XGrid(bmp, 0, xmax, 1, ymin, ymax);
  GrHilf::YGrid(bmp, ymin, ymax, 0.1, 0, xmax);
  GrHilf::YLabelGrid(bmp, ymin, ymax, 0.5, 0);
  GrHilf::YLabel(bmp, ymin, ymax, 0.1, 0);
  chart::TCanvas& c = bmp.Canvas();
  c.PenColor = chart::clBlack;  // the Y axis, as the chart's first hour line
  c.PenWidth = 2;
  GrHilf::WMoveTo(bmp, 0, ymin);
  GrHilf::WLineTo(bmp, 0, ymax);
  c.PenWidth = 1;
  const GrHilf::GrHilfState& s = GrHilf::State();
  const double dayPixels = double(s.X1 - s.X0) / xmax;
  const int labelPixels = c.TextWidth("00.00.") + 4;
  // Spaces the dates so that they do not overlap: labels of 40 pixels on days of 10 give int(49 /
  // 10) = 4, a date under every fourth day.
  const int64_t every = std::max<int64_t>(1, int64_t((labelPixels + dayPixels - 1) / dayPixels));
  const int32_t labelY = GrHilf::WorldToBmpY(ymin) + 5;
  for (int64_t d = 0; d < days; d += every)
    c.TextOut(GrHilf::WorldToBmpX(double(d)) - 3, labelY, DayText(firstDay + d));
  c.PenColor = chart::clGreen;
  GrHilf::WMoveTo(bmp, 0, 50.02);
  GrHilf::WLineTo(bmp, xmax, 50.02);
  GrHilf::WMoveTo(bmp, 0, 49.98);
  GrHilf::WLineTo(bmp, xmax, 49.98);
}

// The pixel row of `hz`. A value far beyond the frequency range is held a whole image
// beyond it first, which lies outside the image just as well: it is drawn clipped at the
// image's edge, as every value beyond the range, and never leaves the rows' 32 bits.
int32_t RowOf(double hz, double ymin, double ymax, int height) {
  const double beyond = (ymax - ymin) * height;
  return GrHilf::WorldToBmpY(std::clamp(hz, ymin - beyond, ymax + beyond));
}

}  // namespace

void OverviewSink::Value(int64_t second, int32_t, double hz) {
  const int64_t local = zone_.LocalOf(second);
  if (stretches_.empty()) origin_ = analysis::FloorDiv(local, kDay) * kDay;
  lastLocal_ = std::max(lastLocal_, local);
  if (local < origin_) return;  // an hour the clocks went back over, before the first day
  size_t at = size_t((local - origin_) >> shift_);
  // A long gap can take several rounds: 3,000,000 s after the origin is index 1,500,000 after one
  // halving and 750,000 after two, below the limit of 1,048,576.
  while (at >= kMaxStretches) {
    Halve();
    at = size_t((local - origin_) >> shift_);
  }
  if (at >= stretches_.size()) stretches_.resize(at + 1);
  Stretch& s = stretches_[at];
  s.least = std::min(s.least, hz);
  s.greatest = std::max(s.greatest, hz);
}

// Joins stretches 2i and 2i + 1 into i; an odd last one moves alone. Empty stretches hold 1e300
// and -1e300 and so change no result. shift_ has to rise in the same step, or later indexes would
// miss their stretch.
void OverviewSink::Halve() {
  std::vector<Stretch> halved((stretches_.size() + 1) / 2);
  for (size_t i = 0; i < stretches_.size(); ++i) {
    Stretch& h = halved[i / 2];
    h.least = std::min(h.least, stretches_[i].least);
    h.greatest = std::max(h.greatest, stretches_[i].greatest);
  }
  stretches_.swap(halved);
  ++shift_;
}

int64_t OverviewSink::Days() const {
  return analysis::FloorDiv(lastLocal_ - origin_, kDay) + 1;
}

std::unique_ptr<chart::TBitmap> DrawOverview(const OverviewSink& values, int width, int height,
                                             double ymin, double ymax) {
  auto bmp = std::make_unique<chart::TBitmap>(width, height);
  const int64_t days = values.Empty() ? 1 : values.Days();
  DrawFrame(*bmp, analysis::FloorDiv(values.Origin(), kDay), days, ymin, ymax);
  const GrHilf::GrHilfState& s = GrHilf::State();
  const int64_t columns = s.X1 - s.X0, span = days * kDay;
  // Column c holds the seconds from origin + c x span / columns on.
  std::vector<double> least(size_t(columns), 1e300), greatest(size_t(columns), -1e300);
  values.ForEach([&](int64_t first, int64_t, double lo, double hi) {
    const int64_t c = (first - values.Origin()) * columns / span;
    if (c < 0 || c >= columns) return;
    least[size_t(c)] = std::min(least[size_t(c)], lo);
    greatest[size_t(c)] = std::max(greatest[size_t(c)], hi);
  });
  for (int64_t c = 0; c < columns; ++c) {
    if (least[size_t(c)] > greatest[size_t(c)]) continue;
    const int32_t top = std::max(0, RowOf(greatest[size_t(c)], ymin, ymax, height));
    const int32_t bottom = std::min(height - 1, RowOf(least[size_t(c)], ymin, ymax, height));
    for (int32_t y = top; y <= bottom; ++y) bmp->SetPixel(int(s.X0 + c), y, chart::clRed);
  }
  return bmp;
}

}  // namespace cli

/*
 * Draws one match in two passes over the clip's seconds: the first averages clip minus log where
 * both have a value, the second takes the least and greatest value of the shifted clip and the
 * log. That range and the clip's length become GrHilf's world limits, which must be set before the
 * grid, label and curve calls that follow. A second without a value is NAN throughout and breaks
 * its curve.
 */
#include "tools/cli/enfplot.h"

#include <algorithm>
#include <cmath>

#include "chart/chartframe.h"
#include "chart/grhilf.h"

namespace cli {

namespace {

constexpr double kStepHz = 0.01;  // grid and labels

// A second outside the logs gives NAN like a missing value, so a match may reach past either end:
// with first 1000 and three values, 1002 reads hz[2] and 1003 is NAN.
double LogValueAt(const enf::Reference& logs, int64_t second) {
  const int64_t i = second - logs.first;
  if (i < 0 || i >= int64_t(logs.hz.size())) return NAN;
  return double(logs.hz[size_t(i)]);
}

// A curve through the values, broken where one is missing.
template <class Value>
void Curve(chart::TBitmap& bmp, size_t count, Value value, chart::TColor colour) {
  bmp.Canvas().PenColor = colour;
  bool drawing = false;
  for (size_t t = 0; t < count; ++t) {
    const double v = value(t);
    if (std::isnan(v)) {
      drawing = false;
      continue;
    }
    if (drawing)
      GrHilf::WLineTo(bmp, double(t), v);
    else
      GrHilf::WMoveTo(bmp, double(t), v);
    drawing = true;
  }
}

}  // namespace

std::unique_ptr<chart::TBitmap> DrawEnfMatch(const std::vector<double>& clip,
                                             const enf::Reference& logs, const enf::Match& match,
                                             const std::string& caption, int width, int height) {
  double shift = 0, lo = 1e300, hi = -1e300;
  size_t both = 0;
  for (size_t t = 0; t < clip.size(); ++t) {
    const double x = LogValueAt(logs, match.start + int64_t(t));
    if (std::isnan(x) || std::isnan(clip[t])) continue;
    shift += clip[t] - x;
    ++both;
  }
  shift = both ? shift / double(both) : 0;
  auto clipAt = [&](size_t t) { return clip[t] - shift; };
  auto logAt = [&](size_t t) { return LogValueAt(logs, match.start + int64_t(t)); };
  for (size_t t = 0; t < clip.size(); ++t)
    for (double v : {clipAt(t), logAt(t)})
      if (!std::isnan(v)) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
  // The start values still stand only when neither curve has a value; 50 then gives the axis a
  // finite range.
  if (lo > hi) lo = hi = 50;
  // The extra step at both ends keeps ymin below ymax even for a flat curve.
  const double ymin = std::floor(lo / kStepHz) * kStepHz - kStepHz;
  const double ymax = std::ceil(hi / kStepHz) * kStepHz + kStepHz;
  const double xmax = double(std::max<size_t>(clip.size(), 1));

  auto bmp = std::make_unique<chart::TBitmap>(width, height);
  GrHilf::SetWorldLimit(0, ymin, xmax, ymax);
  GrHilf::SetBmpLimit(chart::kLeftMargin + 10, 20, bmp->Width() - 10,
                      bmp->Height() - chart::kBottomMargin);
  const double minute = 60;
  GrHilf::XGrid(*bmp, 0, xmax, minute, ymin, ymax);
  GrHilf::YGrid(*bmp, ymin, ymax, kStepHz, 0, xmax);
  GrHilf::YLabel(*bmp, ymin, ymax, kStepHz, 0);
  chart::TCanvas& c = bmp->Canvas();
  const int32_t labelY = GrHilf::WorldToBmpY(ymin) + 4;
  // For 1800 s, 30 / 12 rounds up to 3, a label every 180 s.
  const double every = std::ceil(xmax / minute / 12) * minute;  // at most a dozen labels
  for (double x = 0; x <= xmax; x += every)
    c.TextOut(GrHilf::WorldToBmpX(x) - 3, labelY, std::to_string(int(x / minute)) + " min");
  Curve(*bmp, clip.size(), logAt, chart::clRed);
  Curve(*bmp, clip.size(), clipAt, chart::clBlue);
  c.TextOut(chart::kLeftMargin + 10, 3, caption);
  return bmp;
}

}  // namespace cli

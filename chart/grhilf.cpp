#include "chart/grhilf.h"

#include <cmath>
#include <string>

#include "platform/arith.h"
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/numtext.h"

namespace GrHilf {

using chart::TBitmap;
using chart::TCanvas;
using plat::Extended;

namespace {

// One per thread: a tool draws several charts side by side; the window draws on one.
thread_local GrHilfState g_state;

const char* const kXLabelMessage = "XLabel: XMin>XMax\nAchse kann nicht beschriftet werden!";
const char* const kYLabelMessage = "YLabel: YMin>YMax\nAchse kann nicht beschriftet werden!";

int32_t Add(int32_t a, int32_t b) {
  int32_t r;
  if (__builtin_add_overflow(a, b, &r)) throw plat::EIntOverflow();
  return r;
}

int32_t Sub(int32_t a, int32_t b) {
  int32_t r;
  if (__builtin_sub_overflow(a, b, &r)) throw plat::EIntOverflow();
  return r;
}

// The pixel of Map worked out in doubles, where that is certain to be Map's: the pixel
// value in doubles lies within a few roundings of the extended one, so where it is
// farther than that from a half, both round to the same pixel. False elsewhere (near a
// half, beyond 2^30, a huge fraction, no window, NaN).
bool QuickMap(double value, double from, double to, int32_t p0, int32_t p1, int32_t& pixel) {
  const double den = to - from;
  int32_t whole;
  if (den == 0 || __builtin_sub_overflow(p1, p0, &whole)) return false;
  const double span = whole;
  const double q = (value - from) / den;
  if (!(std::fabs(q) < 1e15)) return false;
  const double v = p0 + span * q;
  if (!(std::fabs(v) < 1073741824.0)) return false;
  const double rounded = std::nearbyint(v);
  const double margin = (std::fabs(span * q) + std::fabs(v) + 1) * 0x1p-48;
  if (!(std::fabs(std::fabs(v - rounded) - 0.5) > margin)) return false;
  pixel = static_cast<int32_t>(rounded);
  return true;
}

// Where `from` .. `to` maps to `p0` .. `p1`: the fraction is held as a double, the pixel
// is rounded halves to even. Every data point passes here: the quick way first.
int32_t Map(double value, double from, double to, int32_t p0, int32_t p1) {
  int32_t pixel;
  if (QuickMap(value, from, to, p0, p1, pixel)) return pixel;
  const Extended num = Extended(value) - from;
  const Extended den = Extended(to) - from;
  const double q = plat::ToDouble(plat::Divide(num, den));
  return plat::RoundInt32(Extended(p0) + Extended(Sub(p1, p0)) * q);
}

// The next grid value, summed as the run time does (extended, stored as a double).
// False once it passes `end`, and also when a step does not move it on, which would
// never end.
bool Advance(double& v, double step, double end) {
  const double next = static_cast<double>(Extended(v) + step);
  if (!(next <= end && next > v)) return false;
  v = next;
  return true;
}

// The value `k` steps on from `v`, as one sum (extended, stored as a double).
double StepsOn(double v, uint64_t k, double step) {
  return static_cast<double>(Extended(v) + Extended(static_cast<int64_t>(k)) * step);
}

// The last value on pixel `p` of a walk from `v` (itself on `p`). Where steps are finer
// than a pixel, the values in between are jumped over: a line or label there would
// only repeat the one at the same pixel. Where they are not, it is `v` itself, and the
// walk goes on by plain addition.
template <class PixelOf>
double LastOnPixel(double v, int32_t p, double step, double end, PixelOf pixelOf) {
  auto onPixel = [&](double from, uint64_t k) {
    const double x = StepsOn(from, k, step);
    if (!(x <= end && x > from)) return false;
    try {
      return pixelOf(x) == p;
    } catch (const plat::Exception&) {  // beyond 32 bits: far from `p`
      return false;
    }
  };
  // A jump of k steps rounds a little differently from k sums: search again until the
  // walk's own next sum leaves the pixel.
  while (onPixel(v, 1)) {
    // k steps stay on the pixel for k <= lo and leave it (or the range) at hi.
    uint64_t lo = 1, hi = 2;
    const uint64_t kMost = uint64_t(1) << 62;
    while (hi < kMost && onPixel(v, hi)) lo = hi, hi *= 2;
    while (hi - lo > 1) {
      const uint64_t mid = lo + (hi - lo) / 2;
      (onPixel(v, mid) ? lo : hi) = mid;
    }
    v = StepsOn(v, lo, step);
  }
  return v;
}

// The values of a grid or label loop, from `from` by repeated addition of `step` while
// not beyond `end` (`from` at least), drawn at most once per pixel that `pixelOf` gives
// them: the work is bounded by the pixels of the axis, whatever the range.
template <class PixelOf, class Draw>
void Walk(double from, double end, double step, PixelOf pixelOf, Draw draw) {
  double v = from;
  int32_t p = pixelOf(v);
  for (;;) {
    v = LastOnPixel(v, p, step, end, pixelOf);
    draw(v);
    if (!Advance(v, step, end)) return;
    p = pixelOf(v);
  }
}

// Puts the pen back as it was found, also when drawing ends with an error.
class PenKeeper {
 public:
  explicit PenKeeper(TCanvas& c) : c_(c), color_(c.PenColor), width_(c.PenWidth) {}
  ~PenKeeper() {
    c_.PenColor = color_;
    c_.PenWidth = width_;
  }
  PenKeeper(const PenKeeper&) = delete;
  PenKeeper& operator=(const PenKeeper&) = delete;

 private:
  TCanvas& c_;
  chart::TColor color_;
  int width_;
};

// The hour of the day for x hours after HourOffset: 0 .. 23, also before the offset.
std::string HourText(int32_t hourOffset, double x) {
  const int32_t hour = plat::RoundInt32(Extended(hourOffset) + x);
  return std::to_string((hour % 24 + 24) % 24);
}

void XLabels(TBitmap& bmp, int32_t hourOffset, double from, double to, double step, bool withLine) {
  if (from > to) {
    plat::ShowMessage(kXLabelMessage);
    return;
  }
  TCanvas& c = bmp.Canvas();
  PenKeeper keep(c);
  c.PenWidth = 2;
  c.PenColor = chart::clBlack;
  Walk(from, to, step, WorldToBmpX, [&](double v) {
    if (withLine) {
      WMoveTo(bmp, v, g_state.WYMin);
      WLineTo(bmp, v, g_state.WYMax);
    }
    const int32_t x = Add(WorldToBmpX(v), -3);
    const int32_t y = Add(WorldToBmpY(g_state.WYMin), 5);
    c.TextOut(x, y, HourText(hourOffset, v));
  });
}

void YLabels(TBitmap& bmp, double from, double to, double step, double valueOffset, bool withLine) {
  if (from > to) {
    plat::ShowMessage(kYLabelMessage);
    return;
  }
  TCanvas& c = bmp.Canvas();
  PenKeeper keep(c);
  c.PenWidth = 2;
  c.PenColor = chart::clBlack;
  Walk(from, to, step, WorldToBmpY, [&](double v) {
    if (withLine) {
      WMoveTo(bmp, g_state.WXMin, v);
      WLineTo(bmp, g_state.WXMax, v);
    }
    const int32_t x = Add(WorldToBmpX(g_state.WXMin), -25);
    const int32_t y = Add(WorldToBmpY(v), -7);
    c.TextOut(x, y, plat::FormatGeneral(plat::ToDouble(Extended(v) + valueOffset)));
  });
}

}  // namespace

GrHilfState& State() {
  return g_state;
}

void SetWorldLimit(double XMin, double YMin, double XMax, double YMax) {
  GrHilfState& s = g_state;
  s.WXMin = XMin;
  s.WYMin = YMin;
  s.WXMax = XMax;
  s.WYMax = YMax;
  // A window of no width would divide by zero in the mapping.
  const Extended kNarrowest = 1e-10;
  if ((Extended(s.WXMax) - s.WXMin).Abs() < kNarrowest)
    s.WXMax = static_cast<double>(s.WXMin + kNarrowest);
  if ((Extended(s.WYMax) - s.WYMin).Abs() < kNarrowest)
    s.WYMax = static_cast<double>(s.WYMin + kNarrowest);
}

void SetBmpLimit(int32_t X0, int32_t Y0, int32_t X1, int32_t Y1) {
  GrHilfState& s = g_state;
  s.X0 = X0;
  s.Y0 = Y0;
  s.X1 = X1;
  s.Y1 = Y1;
  if (s.X1 < s.X0) {
    plat::ShowMessage("Fehler in SetBmpLimit\nBitmap: X1 ist kleiner X0");
    s.X1 = Add(s.X0, 1);
  }
  if (s.Y1 < s.Y0) {
    plat::ShowMessage("Fehler in SetBmpLimit\nBitmap: Y1 ist kleiner Y0");
    s.Y1 = Add(s.Y0, 1);
  }
  if (s.X1 == s.X0) {
    plat::ShowMessage("Fehler in SetBmpLimit\nBitmap: X0 = X1");
    s.X1 = Add(s.X0, 1);
  }
  if (s.Y1 == s.Y0) {
    plat::ShowMessage("Fehler in SetBmpLimit\nBitmap: Y0 = Y1");
    s.Y1 = Add(s.Y0, 1);
  }
}

int32_t WorldToBmpX(double x) {
  return Map(x, g_state.WXMin, g_state.WXMax, g_state.X0, g_state.X1);
}

// Rows grow downwards: WYMax is the top row Y0.
int32_t WorldToBmpY(double y) {
  return Map(y, g_state.WYMax, g_state.WYMin, g_state.Y0, g_state.Y1);
}

void WMoveTo(TBitmap& Bmp, double X, double Y) {
  const int32_t x = WorldToBmpX(X);
  const int32_t y = WorldToBmpY(Y);
  Bmp.Canvas().MoveTo(x, y);
}

void WLineTo(TBitmap& Bmp, double X, double Y) {
  const int32_t x = WorldToBmpX(X);
  const int32_t y = WorldToBmpY(Y);
  Bmp.Canvas().LineTo(x, y);
}

void XGrid(TBitmap& Bmp, double XFrom, double XTo, double XStep, double YFrom, double YTo) {
  PenKeeper keep(Bmp.Canvas());
  Bmp.Canvas().PenColor = chart::clGray;
  Walk(XFrom, XTo, XStep, WorldToBmpX, [&](double v) {
    WMoveTo(Bmp, v, YFrom);
    WLineTo(Bmp, v, YTo);
  });
}

void YGrid(TBitmap& Bmp, double YFrom, double YTo, double YStep, double XFrom, double XTo) {
  PenKeeper keep(Bmp.Canvas());
  Bmp.Canvas().PenColor = chart::clGray;
  Walk(YFrom, YTo, YStep, WorldToBmpY, [&](double v) {
    WMoveTo(Bmp, XFrom, v);
    WLineTo(Bmp, XTo, v);
  });
}

void XLabelGrid(TBitmap& Bmp, int32_t HourOffset, double XFrom, double XTo, double XStep) {
  XLabels(Bmp, HourOffset, XFrom, XTo, XStep, true);
}

void XLabel(TBitmap& Bmp, int32_t HourOffset, double XFrom, double XTo, double XStep) {
  XLabels(Bmp, HourOffset, XFrom, XTo, XStep, false);
}

void YLabelGrid(TBitmap& Bmp, double YFrom, double YTo, double YStep, double ValueOffset) {
  YLabels(Bmp, YFrom, YTo, YStep, ValueOffset, true);
}

void YLabel(TBitmap& Bmp, double YFrom, double YTo, double YStep, double ValueOffset) {
  YLabels(Bmp, YFrom, YTo, YStep, ValueOffset, false);
}

}  // namespace GrHilf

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

GrHilfState g_state;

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

// Where `from` .. `to` maps to `p0` .. `p1`: the fraction is held as a double, the pixel
// is rounded halves to even.
int32_t Map(double value, double from, double to, int32_t p0, int32_t p1) {
  const double q = plat::ToDouble(
      plat::Divide(static_cast<Extended>(value) - from, static_cast<Extended>(to) - from));
  return plat::RoundInt32(p0 + static_cast<Extended>(Sub(p1, p0)) * q);
}

// The next grid value, summed as the run time does (extended, stored as a double).
// False once it passes `end`, and also when a step does not move it on, which would
// never end.
bool Advance(double& v, double step, double end) {
  const double next = static_cast<double>(static_cast<Extended>(v) + step);
  if (!(next <= end && next > v)) return false;
  v = next;
  return true;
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
  const int32_t hour = plat::RoundInt32(static_cast<Extended>(hourOffset) + x);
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
  double v = from;
  do {
    if (withLine) {
      WMoveTo(bmp, v, g_state.WYMin);
      WLineTo(bmp, v, g_state.WYMax);
    }
    const int32_t x = Add(WorldToBmpX(v), -3);
    const int32_t y = Add(WorldToBmpY(g_state.WYMin), 5);
    c.TextOut(x, y, HourText(hourOffset, v));
  } while (Advance(v, step, to));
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
  double v = from;
  do {
    if (withLine) {
      WMoveTo(bmp, g_state.WXMin, v);
      WLineTo(bmp, g_state.WXMax, v);
    }
    const int32_t x = Add(WorldToBmpX(g_state.WXMin), -25);
    const int32_t y = Add(WorldToBmpY(v), -7);
    c.TextOut(x, y, plat::FormatGeneral(plat::ToDouble(static_cast<Extended>(v) + valueOffset)));
  } while (Advance(v, step, to));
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
  if (std::fabs(s.WXMax - static_cast<Extended>(s.WXMin)) < kNarrowest)
    s.WXMax = static_cast<double>(s.WXMin + kNarrowest);
  if (std::fabs(s.WYMax - static_cast<Extended>(s.WYMin)) < kNarrowest)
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
  double v = XFrom;
  do {
    WMoveTo(Bmp, v, YFrom);
    WLineTo(Bmp, v, YTo);
  } while (Advance(v, XStep, XTo));
}

void YGrid(TBitmap& Bmp, double YFrom, double YTo, double YStep, double XFrom, double XTo) {
  PenKeeper keep(Bmp.Canvas());
  Bmp.Canvas().PenColor = chart::clGray;
  double v = YFrom;
  do {
    WMoveTo(Bmp, XFrom, v);
    WLineTo(Bmp, XTo, v);
  } while (Advance(v, YStep, YTo));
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

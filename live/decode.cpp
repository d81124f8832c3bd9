#include "live/decode.h"

#include <cmath>

#include "chart/grhilf.h"
#include "live/recorderstate.h"
#include "platform/arith.h"
#include "platform/numtext.h"

double PeriodToFrequency(const std::string& valueText) {
  int32_t n = plat::StrToInt(valueText);
  plat::Extended product = static_cast<plat::Extended>(n) * 0.000001L;
  return plat::ToDouble(plat::Divide(1.0L, product));
}

bool WithinGate(double frequency, double previous) {
  return std::fabs(static_cast<plat::Extended>(frequency) - static_cast<plat::Extended>(previous)) <
         1.0L;
}

bool GateAndDraw(RecorderState& s, double x) {
  if (!WithinGate(s.Frequency, s.PrevFrequency)) return false;
  if (!s.ChartBmp) return true;  // the chart has been released: the window is closing
  if (s.PenUp) {
    GrHilf::WMoveTo(*s.ChartBmp, x, s.Frequency);
    s.PenUp = false;
  } else {
    GrHilf::WLineTo(*s.ChartBmp, x, s.Frequency);
  }
  return true;
}

bool DecodeAndPlot(RecorderState& s, const std::string& valueText, double x) {
  s.Frequency = PeriodToFrequency(valueText);
  bool accepted = GateAndDraw(s, x);
  s.PrevFrequency = s.Frequency;
  return accepted;
}

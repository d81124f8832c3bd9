#include "live/decode.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "chart/grhilf.h"
#include "live/recorderstate.h"
#include "platform/arith.h"
#include "platform/errors.h"
#include "platform/numtext.h"

namespace {

double Frequency(int32_t n) {
  // 10^-6 in extended precision: 1/10^6 rounded once, as the constant is.
  static const plat::Extended kMicro = plat::Extended(1) / plat::Extended(1000000);
  return plat::ToDouble(plat::Divide(1, plat::Extended(n) * kMicro));
}

// Every period a five-character text can hold ("-9999" .. "99999"), each decoded once:
// the extended arithmetic is done in software, and a day's log holds 86 400 lines of a
// few hundred periods. The bits of the frequency, 0 for not yet known (no frequency is
// +0); atomic, since logs may be decoded on several threads at once.
constexpr int32_t kFewest = -9999, kMost = 99999;
std::atomic<uint64_t> g_known[kMost - kFewest + 1];

// The curve's height for a frequency: one so far beyond the chart's range (a glitch) that
// its pixel lies beyond 32 bits is held 2^30 pixels beyond the frame, where the line
// toward it leaves the image just as well, instead of ending the drawing. Every other
// frequency is drawn where it is.
double Drawable(double frequency) {
  const GrHilf::GrHilfState& s = GrHilf::State();
  if (frequency >= std::min(s.WYMin, s.WYMax) && frequency <= std::max(s.WYMin, s.WYMax))
    return frequency;  // within the frame: nearly every value
  try {
    GrHilf::WorldToBmpY(frequency);
    return frequency;
  } catch (const plat::Exception&) {
    const double beyond = std::fabs(s.WYMax - s.WYMin) * 0x1p30 / double(s.Y1 - s.Y0);
    return frequency > s.WYMin && frequency > s.WYMax ? std::max(s.WYMin, s.WYMax) + beyond
                                                      : std::min(s.WYMin, s.WYMax) - beyond;
  }
}

}  // namespace

double PeriodToFrequency(const std::string& valueText) {
  const int32_t n = plat::StrToInt(valueText);
  if (n < kFewest || n > kMost) return Frequency(n);
  std::atomic<uint64_t>& known = g_known[n - kFewest];
  uint64_t bits = known.load(std::memory_order_relaxed);
  double f;
  if (bits != 0) {
    std::memcpy(&f, &bits, sizeof f);
    return f;
  }
  f = Frequency(n);  // raises for 0, which is never kept
  std::memcpy(&bits, &f, sizeof bits);
  known.store(bits, std::memory_order_relaxed);
  return f;
}

bool WithinGate(double frequency, double previous) {
  // The difference in doubles is within a rounding of the extended one: only near 1 Hz
  // can the two tell a different story.
  const double d = std::fabs(frequency - previous);
  if (d < 0.999) return true;
  if (d > 1.001) return false;
  return (plat::Extended(frequency) - previous).Abs() < 1;
}

bool GateAndDraw(RecorderState& s, double x) {
  if (!WithinGate(s.Frequency, s.PrevFrequency)) return false;
  if (!s.ChartBmp) return true;  // the chart has been released: the window is closing
  if (s.PenUp) {
    GrHilf::WMoveTo(*s.ChartBmp, x, Drawable(s.Frequency));
    s.PenUp = false;
  } else {
    GrHilf::WLineTo(*s.ChartBmp, x, Drawable(s.Frequency));
  }
  return true;
}

bool DecodeAndPlot(RecorderState& s, const std::string& valueText, double x) {
  s.Frequency = PeriodToFrequency(valueText);
  bool accepted = GateAndDraw(s, x);
  s.PrevFrequency = s.Frequency;
  return accepted;
}

// The chart's arithmetic gives the same pixels on every machine: every frequency a line
// can decode to and every X of a day's replay, mapped onto the charts the program draws,
// and the world values on each pixel's edges. On a PC the x87 unit's long double checks
// each result; elsewhere the fingerprints taken on a PC must come out.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "chart/grhilf.h"
#include "live/decode.h"
#include "platform/datetime.h"
#include "platform/errors.h"
#include "replay/logreplay.h"
#include "tests/support/bitshash.h"

namespace {

struct Chart {
  const char* what;
  int32_t width, height;
  double xMax, yMin, yMax;
};

// The worked example and the golden chart; a day as tavrolin-tool renders it; a narrow
// band of a week in a small window.
const Chart kCharts[] = {
    {"worked example", 1100, 562, 2, 49.5, 50.5},
    {"a day", 1100, 562, 24, 49.5, 50.5},
    {"a week, narrow band", 640, 300, 168, 49.9, 50.1},
};

#if TAVROLIN_X87_LONG_DOUBLE
// The mapping as the program computed it in the x87 unit's long double.
bool X87Map(double value, double from, double to, int32_t p0, int32_t p1, int32_t& pixel) {
  const long double num = static_cast<long double>(value) - from;
  const long double den = static_cast<long double>(to) - from;
  const double q = static_cast<double>(num / den);
  const long double v = p0 + static_cast<long double>(p1 - p0) * q;
  if (!(fabsl(v) < 2147483647.0L)) return false;
  pixel = static_cast<int32_t>(nearbyintl(v));
  return true;
}
#endif

// The pixel, or a mark for the error it raised.
int32_t PixelOrError(int32_t (*map)(double), double value) {
  try {
    return map(value);
  } catch (const plat::Exception&) {
    return INT32_MIN;
  }
}

void Check(BitsHash& hash, bool isX, double value) {
  const GrHilf::GrHilfState& s = GrHilf::State();
  const int32_t got = PixelOrError(isX ? GrHilf::WorldToBmpX : GrHilf::WorldToBmpY, value);
  hash.Add(got);
#if TAVROLIN_X87_LONG_DOUBLE
  int32_t want;
  const bool fits = isX ? X87Map(value, s.WXMin, s.WXMax, s.X0, s.X1, want)
                        : X87Map(value, s.WYMax, s.WYMin, s.Y0, s.Y1, want);
  if (fits) {
    ASSERT_EQ(got, want) << (isX ? "x " : "y ") << value;
  }
#else
  (void)s;
#endif
}

// World values on the edges between pixels p and p + 1 (where a value maps to p + 0.5)
// and their nearest neighbours on either side.
std::vector<double> Edges(double w0, double w1, int32_t p0, int32_t p1) {
  std::vector<double> values;
  for (int32_t p = p0 - 40; p <= p1 + 40; ++p) {
    double w = w0 + (w1 - w0) * ((p + 0.5 - p0) / (p1 - p0));
    for (int k = 0; k < 3; ++k) w = std::nextafter(w, -INFINITY);
    for (int k = 0; k < 7; ++k, w = std::nextafter(w, INFINITY)) values.push_back(w);
  }
  return values;
}

TEST(SameBits, EveryFrequencyAndEveryReplayedXMapsAsOnAPc) {
  std::vector<double> frequencies;
  for (int32_t n = -9999; n <= 99999; ++n)
    if (n != 0) frequencies.push_back(PeriodToFrequency(std::to_string(n)));
  const plat::TDateTime starts[] = {plat::EncodeTime(0, 0, 0, 0), plat::EncodeTime(14, 3, 27, 0),
                                    plat::EncodeTime(23, 59, 59, 999)};
  BitsHash xs, pixels;
  for (const Chart& c : kCharts) {
    SCOPED_TRACE(c.what);
    GrHilf::SetWorldLimit(0, c.yMin, c.xMax, c.yMax);
    GrHilf::SetBmpLimit(30, 0, c.width, c.height - 20);
    const GrHilf::GrHilfState& s = GrHilf::State();
    for (double f : frequencies) Check(pixels, false, f);
    for (double y : Edges(s.WYMax, s.WYMin, s.Y0, s.Y1)) Check(pixels, false, y);
    for (double x : Edges(s.WXMin, s.WXMax, s.X0, s.X1)) Check(pixels, true, x);
    for (plat::TDateTime start : starts) {
      const ReplayXAxis axis(start, ReplayStartHour(start, 0));
      const int32_t lines = static_cast<int32_t>(c.xMax * 3600);
      for (int32_t i = 0; i<lines; i += c.xMax> 24 ? 7 : 1) {
        const double x = axis.X(i);
        if (&c == kCharts) xs.Add(x);
        Check(pixels, true, x);
      }
    }
    if (HasFatalFailure()) return;
  }
  EXPECT_EQ(xs.Value(), 0x14bc869958afefe3u) << std::hex << xs.Value();
  EXPECT_EQ(pixels.Value(), 0xa946104295199a63u) << std::hex << pixels.Value();
}

// X of every line of two days' replay from several starts and offsets.
TEST(SameBits, ReplayedXAsOnAPc) {
  const plat::TDateTime starts[] = {plat::EncodeTime(0, 0, 0, 0), plat::EncodeTime(13, 0, 0, 0),
                                    plat::EncodeTime(7, 41, 13, 517),
                                    plat::EncodeTime(23, 59, 59, 999)};
  BitsHash hash;
  for (plat::TDateTime start : starts) {
    for (int32_t offset : {0, 5, -3, 1000}) {
      const int32_t hour = ReplayStartHour(start, offset);
      const ReplayXAxis axis(start, hour);
#if TAVROLIN_X87_LONG_DOUBLE
      int h, m, sec, ms;
      plat::DecodeTime(start, h, m, sec, ms);
      const long double hours = h + (m * 60000.0L + sec * 1000.0L + ms) / 3600000.0L;
#endif
      for (int32_t i = 0; i < 2 * 86400; ++i) {
        const double x = axis.X(i);
        hash.Add(x);
#if TAVROLIN_X87_LONG_DOUBLE
        ASSERT_EQ(x, static_cast<double>(hours - hour + i / 3600.0L)) << start << " " << i;
#endif
      }
    }
  }
  EXPECT_EQ(hash.Value(), 0xe5672879e3773297u) << std::hex << hash.Value();
}

}  // namespace

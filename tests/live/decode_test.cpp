#include <cmath>

#include <gtest/gtest.h>

#include "chart/grhilf.h"
#include "live/decode.h"
#include "live/recorderstate.h"
#include "platform/errors.h"
#include "tests/support/bitshash.h"

namespace {

TEST(Decode, PeriodBecomesFrequency) {
  struct Case {
    const char* text;
    double hz;
  } cases[] = {
      {"20000", 50.0},
      {"19990", 50.0250125062531},
      {"20010", 49.9750124937531},
      {"00500", 2000.0},
      {"500", 2000.0},
      {"-20000", -50.0},
      {"19608", 50.9995920032},
      {"19607", 51.0021930943},
  };
  for (const Case& c : cases) EXPECT_NEAR(PeriodToFrequency(c.text), c.hz, 1e-9) << c.text;
}

TEST(Decode, ProductIsFormedInExtendedPrecision) {
  // 1 / (n * 1e-6) in 80-bit arithmetic, not 1000000 / n in doubles.
  EXPECT_EQ(PeriodToFrequency("19990"), 0x1.903339c1c2c91p+5);
  // A period whose last bit tells the extended product and quotient apart from working
  // in double (1 / (n x 0.000001)) or from 1,000,000 / n, which both end in ...dc.
  EXPECT_EQ(PeriodToFrequency("17913"), 0x1.be9a5fe5049dbp+5);
  EXPECT_NE(PeriodToFrequency("17913"), 1e6 / 17913);
}

// Every period a five-character line can hold, and the gate around each frequency's
// 1 Hz neighbours: the same bits on every machine, as a PC's x87 unit computes them
// (checked there one by one; elsewhere by the fingerprint taken there).
TEST(Decode, EveryPeriodAsAPcDecodesIt) {
  BitsHash frequencies, gate;
  for (int32_t n = -9999; n <= 99999; ++n) {
    if (n == 0) continue;
    const double f = PeriodToFrequency(std::to_string(n));
    frequencies.Add(f);
    for (double step : {1.0, -1.0}) {
      const double near = f + step;
      for (double previous :
           {std::nextafter(near, -INFINITY), near, std::nextafter(near, INFINITY)})
        gate.Add(static_cast<int32_t>(WithinGate(f, previous)));
    }
#if TAVROLIN_X87_LONG_DOUBLE
    const long double want = 1.0L / (n * 0.000001L);
    ASSERT_EQ(f, static_cast<double>(want)) << n;
    for (double previous : {f + 1, std::nextafter(f + 1, 0.0), f - 1, std::nextafter(f - 1, 0.0)})
      ASSERT_EQ(WithinGate(f, previous), fabsl(static_cast<long double>(f) - previous) < 1.0L)
          << n << " " << previous;
#endif
  }
  EXPECT_EQ(frequencies.Value(), 0xb6a0103675150a54u) << std::hex << frequencies.Value();
  EXPECT_EQ(gate.Value(), 0xfc1f048347aa9e5u) << std::hex << gate.Value();
  // Leading zeros and a sign name the same period.
  EXPECT_EQ(PeriodToFrequency("00017"), PeriodToFrequency("17"));
  EXPECT_EQ(PeriodToFrequency("+1999"), PeriodToFrequency("1999"));
}

TEST(Decode, BadTextsRaiseTheRunTimesErrors) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"12a45", "'12a45' ist kein gültiger Integerwert"},
      {"00000", "Gleitkommadivision durch Null"},
      {"0", "Gleitkommadivision durch Null"},
      {"2000 ", "'2000 ' ist kein gültiger Integerwert"},  // callers trim first
  };
  for (const Case& c : cases) {
    try {
      PeriodToFrequency(c.text);
      ADD_FAILURE() << c.text << " converted";
    } catch (const plat::Exception& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
}

struct PlotFixture : ::testing::Test {
  RecorderState s;
  PlotFixture() {
    s.ChartBmp = std::make_unique<chart::TBitmap>(200, 120);
    s.ChartBmp->Canvas().PenColor = chart::clRed;
    GrHilf::SetWorldLimit(0, 49, 1, 53);
    GrHilf::SetBmpLimit(0, 0, 200, 100);
  }
  int RedPixels() const {
    int n = 0;
    for (uint8_t p : s.ChartBmp->Pixels()) n += p == chart::clRed;
    return n;
  }
};

TEST_F(PlotFixture, GateComparesWithTheValueDecodedJustBefore) {
  struct Step {
    const char* text;
    bool accepted;
  };
  // 50.0, 52.0, 52.1, 50.1 Hz: the jump is rejected, the second value at the new level
  // accepted, the jump back rejected again.
  const Step steps[] = {{"20000", false}, {"20000", true},  {"19231", false},
                        {"19194", true},  {"19960", false}, {"19960", true}};
  s.PenUp = true;
  double x = 0;
  for (const Step& st : steps) {
    EXPECT_EQ(DecodeAndPlot(s, st.text, x += 0.1), st.accepted) << st.text;
    EXPECT_EQ(s.PrevFrequency, s.Frequency);
  }
}

TEST_F(PlotFixture, GateLimitIsStrictlyBelowOneHertz) {
  s.PrevFrequency = 50;
  EXPECT_TRUE(DecodeAndPlot(s, "19608", 0.1));
  s.PrevFrequency = 50;
  EXPECT_FALSE(DecodeAndPlot(s, "19607", 0.1));
  EXPECT_NEAR(s.PrevFrequency, 51.0021930943, 1e-9);
  EXPECT_FALSE(WithinGate(51.0, 50.0));
  EXPECT_TRUE(WithinGate(50.0, 50.0));
}

TEST_F(PlotFixture, FirstAcceptedValueAfterPenUpOnlyMoves) {
  s.PrevFrequency = 50;
  s.PenUp = true;
  EXPECT_TRUE(DecodeAndPlot(s, "20000", 0.2));
  EXPECT_FALSE(s.PenUp);
  EXPECT_EQ(RedPixels(), 0);
  EXPECT_EQ(s.ChartBmp->Canvas().PenPos().x, 40);
  EXPECT_TRUE(DecodeAndPlot(s, "20000", 0.7));
  EXPECT_GT(RedPixels(), 90);  // a line from column 40 to 140 along 50 Hz
}

TEST_F(PlotFixture, RejectedValuesAreBridgedByTheNextLine) {
  s.PrevFrequency = 50;
  s.PenUp = false;
  s.ChartBmp->Canvas().MoveTo(0, 75);
  DecodeAndPlot(s, "15000", 0.5);  // 66.7 Hz: rejected, nothing drawn
  EXPECT_EQ(RedPixels(), 0);
  DecodeAndPlot(s, "15000", 0.6);  // accepted: line from the last accepted point
  EXPECT_GT(RedPixels(), 50);      // up from row 75 and out of the top edge
}

TEST_F(PlotFixture, FailedConversionChangesNothing) {
  s.Frequency = 49.9;
  s.PrevFrequency = 49.8;
  s.PenUp = true;
  for (const char* text : {"12a45", "00000"}) {
    EXPECT_THROW(DecodeAndPlot(s, text, 0.3), plat::Exception);
    EXPECT_EQ(s.Frequency, 49.9);
    EXPECT_EQ(s.PrevFrequency, 49.8);
    EXPECT_TRUE(s.PenUp);
  }
  EXPECT_EQ(RedPixels(), 0);
}

TEST_F(PlotFixture, NegativePeriodsAreGatedLikeAnyOther) {
  s.PrevFrequency = -50;
  EXPECT_TRUE(DecodeAndPlot(s, "-20000", 0.3));
  EXPECT_FALSE(DecodeAndPlot(s, "20000", 0.4));
}

}  // namespace

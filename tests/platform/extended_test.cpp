#include "platform/extended.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/support/bitshash.h"

using plat::Extended;

namespace {

// The top bit of the significand, which is set in each nonzero number shown as Parts below; with
// exponent 0 it stands for 1.0.
const uint64_t kOne = uint64_t(1) << 63;

// The value is significand * 2^(exponent - 63), with the sign held apart.
struct Parts {
  bool negative;
  int32_t exponent;
  uint64_t significand;
};

Parts PartsOf(const Extended& e) {
  return {e.Negative(), e.Exponent(), e.Significand()};
}

// A zero has no meaningful exponent, so that is ignored, but its sign still counts: +0 and -0
// differ here, though Extended's own comparison calls them equal.
bool operator==(const Parts& a, const Parts& b) {
  return a.negative == b.negative && a.significand == b.significand &&
         (a.significand == 0 || a.exponent == b.exponent);
}

// Lets a failed comparison print the sign, the hexadecimal significand and the exponent instead of
// raw bytes.
std::ostream& operator<<(std::ostream& os, const Parts& p) {
  return os << (p.negative ? "-" : "+") << std::hex << p.significand << std::dec << " * 2^("
            << p.exponent << " - 63)";
}

TEST(Extended, ConvertsDoublesAndIntegersExactly) {
  EXPECT_EQ(PartsOf(Extended(1.0)), (Parts{false, 0, kOne}));
  // 0.75 is 1.5 * 2^-1, so the two top bits are set and the exponent is -1.
  EXPECT_EQ(PartsOf(Extended(-0.75)), (Parts{true, -1, kOne | kOne >> 1}));
  EXPECT_EQ(PartsOf(Extended(0x1p-1074)), (Parts{false, -1074, kOne}));  // smallest subnormal
  EXPECT_EQ(PartsOf(Extended(int64_t(INT64_MIN))), (Parts{true, 63, kOne}));
  // 2^63 - 1 has 63 one bits. Moved up by one to reach the top bit they leave a zero at the end,
  // and the exponent is 62.
  EXPECT_EQ(PartsOf(Extended(int64_t(INT64_MAX))), (Parts{false, 62, ~uint64_t(0) << 1}));
  for (double d : {0.1, -49.98, 0x1.fffffffffffffp+1023, 0x1p-1022, 0x0.8p-1022, 1e-310})
    EXPECT_EQ(static_cast<double>(Extended(d)), d) << d;
  EXPECT_TRUE(Extended(std::nan("")).IsNaN());
  EXPECT_TRUE(Extended(-INFINITY).IsInf() && Extended(-INFINITY).Negative());
}

// Cases where rounding twice (to 64 digits, then to 53) or at all is seen.
TEST(Extended, RoundsHalvesToEven) {
  const Extended one = 1;
  const Extended tiny = Extended::FromParts(false, -64, kOne);  // 2^-64: half a digit of 1
  EXPECT_EQ(one + tiny, one);                                   // a tie: stays even
  EXPECT_EQ(one + tiny + tiny, one);                            // each sum a tie again
  EXPECT_EQ(PartsOf(one + (tiny + tiny + tiny)), (Parts{false, 0, kOne | 2}));  // 1.5 digits
  // The last digit of 1 is worth 2^-63. Here the sum is 1.5 such digits above 1, a tie between 1
  // and 2, and the even 2 wins.
  EXPECT_EQ(PartsOf((one + Extended(0x1p-63)) + tiny), (Parts{false, 0, kOne | 2}));
  // 1 + 2^-53 + 2^-63 is no tie of doubles, but rounded to 53 digits from 64 it is one...
  const Extended justAbove = one + Extended(0x1p-53) + Extended(0x1p-63);
  EXPECT_EQ(static_cast<double>(justAbove), 1 + 0x1p-52);
  // ...while 1 + 2^-53 + 2^-65 first becomes 1 + 2^-53, an exact tie, which goes to 1.
  EXPECT_EQ(static_cast<double>(one + Extended(0x1p-53) + Extended(0x1p-65) + Extended(0x1p-66)),
            1.0);
  // All 64 digits are ones, so rounding to 53 carries up to 2^1024, which no finite double holds.
  EXPECT_EQ(static_cast<double>(Extended::FromParts(false, 1023, ~uint64_t(0))), INFINITY);
  EXPECT_EQ(static_cast<double>(Extended::FromParts(false, -1075, kOne)), 0.0);  // a tie to 0
  // One bit above the tie of the line before is enough to round up to the smallest double.
  EXPECT_EQ(static_cast<double>(Extended::FromParts(false, -1075, kOne | 1)), 0x1p-1074);
  EXPECT_EQ(static_cast<double>(Extended(0x1p-1074) * 3 / 2), 0x1p-1073);  // 1.5 -> 2
}

// Results below the smallest normal value keep fewer digits; what is dropped rounds as
// any result: above a half up, a tie to even. Rows built from exact values that the
// format cannot hold, made whole by an operation: a sum with a far smaller value (which
// leaves only a sticky bit below the digits) or a product with 1.
TEST(Extended, RoundsIntoTheSubnormalRange) {
  const int32_t kMinExp = -16382;  // of the smallest normal value
  const Extended far = Extended::FromParts(false, kMinExp - 300, kOne);  // a sticky bit only
  const Extended one = 1;
  const struct {
    const char* name;
    Extended result;
    Parts want;
  } rows[] = {
      // Two digits dropped, binary 10: a half, and the sticky bit below makes it more.
      {"two dropped, just above a half",
       Extended::FromParts(false, kMinExp - 2, kOne | 2) + far,
       {false, kMinExp, (kOne >> 2) + 1}},
      {"two dropped, a tie to even",
       Extended::FromParts(false, kMinExp - 2, kOne | 2) * one,
       {false, kMinExp, kOne >> 2}},
      // A shift of exactly 64: every digit dropped, the top one a half of the least digit.
      {"64 dropped, just above a half",
       Extended::FromParts(false, kMinExp - 64, kOne) + far,
       {false, kMinExp, 1}},
      {"64 dropped, a tie to even (0)",
       Extended::FromParts(false, kMinExp - 64, kOne) * one,
       {false, kMinExp, 0}},
      {"64 dropped, above a half",
       Extended::FromParts(false, kMinExp - 64, kOne | 1) * one,
       {false, kMinExp, 1}},
      {"65 dropped: below a half",
       Extended::FromParts(false, kMinExp - 65, ~uint64_t(0)) * one,
       {false, kMinExp, 0}},
  };
  for (const auto& r : rows) EXPECT_EQ(PartsOf(r.result), r.want) << r.name;
}

TEST(Extended, SpecialValuesFollowTheFormat) {
  const Extended inf = Extended::Infinity(), nan = Extended::NaN();
  EXPECT_TRUE((inf - inf).IsNaN());
  EXPECT_TRUE((inf * 0).IsNaN());
  EXPECT_TRUE((Extended(0) / 0).IsNaN());
  EXPECT_TRUE((Extended(1) / 0).IsInf());
  EXPECT_TRUE((Extended(-1) / 0).Negative());
  EXPECT_TRUE((Extended(1) / inf).IsZero());
  EXPECT_TRUE(Extended(-4).Sqrt().IsNaN());
  EXPECT_FALSE(nan == nan);
  EXPECT_TRUE(nan != nan);
  // NaN is unordered, so each of the four comparisons must be false; none may be derived by
  // negating another.
  EXPECT_FALSE(nan < 1 || nan > 1 || nan <= 1 || nan >= 1);
  EXPECT_TRUE(Extended(-0.0) == Extended(0.0));
  EXPECT_TRUE(Extended(-1) < Extended(-0.5));
  // This is the largest finite value, so doubling it must give infinity.
  EXPECT_TRUE((Extended::FromParts(false, 16383, ~uint64_t(0)) * 2).IsInf());
  // Below the smallest normal value the format keeps fewer digits, and then none.
  const Extended smallest = Extended::FromParts(false, -16382, kOne);
  // 2^-16384 is below the smallest normal value but still has a digit to hold it, so multiplying
  // by 4 restores it exactly.
  EXPECT_FALSE((smallest / 4).IsZero());
  EXPECT_EQ((smallest / 4) * 4, smallest);
  // 2^-16452 is less than half of the format's smallest step, 2^-16445, and so rounds to zero.
  EXPECT_TRUE((smallest * Extended::FromParts(false, -70, kOne)).IsZero());
  EXPECT_EQ(Extended(2.5).NearbyInt(), 2);
  EXPECT_EQ(Extended(-3.5).NearbyInt(), -4);
  EXPECT_EQ(Extended(-0.5).NearbyInt(), 0);
  EXPECT_EQ(Extended(-2.75).Trunc(), -2);
  // 1e300 is far beyond a 64-bit integer, so Trunc must return such a value unchanged and not go
  // through one.
  EXPECT_EQ(Extended(1e300).Trunc(), 1e300);
  EXPECT_EQ(PartsOf(Extended(2).Sqrt()), (Parts{false, 0, 0xB504F333F9DE6484u}));
  EXPECT_EQ(Extended(0x1p-1074).Sqrt(), 0x1p-537);
}

// Operands over many magnitudes, including neighbours of each other, so that carries,
// cancellation and every rounding case come up.
std::vector<double> Operands() {
  std::vector<double> v = {0.0,        -0.0,  1.0,   -1.0,      0.1,       3.0,   1e-6,
                           86400000.0, 49.98, 50.02, 0x1p-1074, 0x1p-1022, 1e300, -1e-300};
  // A fixed seed and wrapping 64-bit arithmetic give the same operands on each run. The
  // fingerprint depends on them and on their order, so a change to this list or the generator
  // changes it as well.
  uint64_t seed = 12345;
  for (int i = 0; i < 400; ++i) {
    seed = seed * 6364136223846793005u + 1442695040888963407u;
    // The upper 53 bits fit a double exactly and give a value from 0 to just below 1.
    const double unit = double(seed >> 11) / double(uint64_t(1) << 53);
    // Centres the value around zero for both signs and scales it by a power of two from 2^-80 to
    // 2^79.
    double d = (unit - 0.5) * std::pow(2.0, static_cast<int>(seed % 160) - 80);
    // Every fifth operand becomes a whole number, which makes exact results and ties more likely.
    if (i % 5 == 0) d = std::round(d * 1e6);
    v.push_back(d);
    // The next larger double follows directly, so that some differences cancel nearly all digits.
    if (i % 7 == 0) v.push_back(std::nextafter(d, 1e308));
  }
  return v;
}

// Every operation on every pair (and a third operand, so that values that are no
// doubles take part) against a fingerprint taken on a PC; there the x87 unit's own long
// double checks every result first.
TEST(Extended, EveryOperationAsAPcComputesIt) {
  const std::vector<double> ops = Operands();
  BitsHash hash;
  size_t checked = 0;
  for (size_t i = 0; i < ops.size(); ++i) {
    // Taking every third partner keeps the run short: 472 operands give 472 * 158 = 74576 pairs.
    for (size_t j = 0; j < ops.size(); j += 3) {
      const double a = ops[i], b = ops[j], c = ops[(i + j) % ops.size()];
      // The first operand is widened before the operation, so the result keeps its 64 digits and
      // goes on unrounded into the second operation.
      const Extended ab[] = {Extended(a) + b, Extended(a) - b, Extended(a) * b, Extended(a) / b};
      for (const Extended& r : ab) {
        const Extended results[] = {r,        r + c, r * c, r / c, r.Abs().Sqrt(), r.NearbyInt(),
                                    r.Trunc()};
        for (const Extended& e : results) {
          hash.Add(static_cast<double>(e));
          // A double holds only 53 of the 64 digits. Adding the remainder as a second double
          // brings an error in the last digits into the hash too.
          hash.Add(static_cast<double>(e - static_cast<double>(e)));  // the digits beyond
        }
      }
#if TAVROLIN_X87_LONG_DOUBLE
      const long double la = a, lb = b, lc = c;
      const long double lab[] = {la + lb, la - lb, la * lb, la / lb};
      for (int k = 0; k < 4; ++k) {
        const long double r = lab[k];
        const long double want[] = {
            r, r + lc, r * lc, r / lc, sqrtl(fabsl(r)), nearbyintl(r), truncl(r)};
        const Extended r2 = ab[k];
        const Extended got[] = {r2,        r2 + c, r2 * c, r2 / c, r2.Abs().Sqrt(), r2.NearbyInt(),
                                r2.Trunc()};
        for (int m = 0; m < 7; ++m) {
          // Splits the processor's result in the same way, so that both halves can be compared as
          // doubles.
          const double wantHigh = static_cast<double>(want[m]);
          const double gotHigh = static_cast<double>(got[m]);
          const double wantLow = static_cast<double>(want[m] - wantHigh);
          const double gotLow = static_cast<double>(got[m] - gotHigh);
          // For an infinity the remainder is infinity minus infinity, a NaN, and a NaN equals
          // nothing. So only the kind and the sign are compared here; for NaN both sign tests are
          // false.
          if (std::isnan(wantHigh) || std::isinf(wantHigh)) {
            ASSERT_EQ(std::isnan(gotHigh), std::isnan(wantHigh)) << a << " " << b << " " << c;
            ASSERT_EQ(gotHigh > 0, wantHigh > 0) << a << " " << b << " " << c << " op " << k << m;
          } else {
            ASSERT_EQ(gotHigh, wantHigh) << a << " " << b << " " << c << " op " << k << m;
            ASSERT_EQ(gotLow, wantLow) << a << " " << b << " " << c << " op " << k << m;
          }
          ++checked;
        }
      }
#endif
    }
  }
  // Guards against a comparison that silently did not run. With 28 results for each pair, checked
  // passes two million; without x87 it stays 0 and only the fingerprint counts.
  if (TAVROLIN_X87_LONG_DOUBLE) {
    EXPECT_GT(checked, 100000u);
  }
  EXPECT_EQ(hash.Value(), 0x33b30deaa80e5ccfu) << std::hex << hash.Value();
}

}  // namespace

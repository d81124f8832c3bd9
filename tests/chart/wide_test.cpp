/*
 * Checks a two-word integer against __int128 over 20000 pseudo-random expressions where the
 * compiler has that type, and against powers of two worked out by hand on every platform.
 */
#include "chart/wide.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using chart::PortableWide;

// The two-word integer that 32-bit ARM draws with, against the compiler's own 128 bits
// where there are any: sums, products and the drawing's divisions, signs mixed.
TEST(PortableWide, ComputesAsA128BitInteger) {
#ifdef __SIZEOF_INT128__
  uint64_t seed = 99;
  auto next = [&] {
    seed = seed * 6364136223846793005u + 1442695040888963407u;
    // A shift of 1 to 30 mixes large and small values. It also clears the top bit, so changing the
    // sign cannot overflow.
    return static_cast<int64_t>(seed >> (seed % 30 + 1)) * ((seed >> 7) % 2 ? 1 : -1);
  };
  for (int i = 0; i < 20000; ++i) {
    const int64_t a = next(), b = next() % (int64_t(1) << 34), c = next() % 4096;
    int64_t d = (next() % (int64_t(1) << 35));
    // Makes the divisor positive: 0 becomes 1, -7 becomes 8.
    if (d <= 0) d = 1 - d;
    const __int128 wide = (static_cast<__int128>(a) * b - c) * 3 + a;
    const PortableWide portable = (PortableWide(a) * b - c) * 3 + a;
    EXPECT_EQ(static_cast<int64_t>(portable / d), static_cast<int64_t>(wide / d)) << a << " " << b;
    EXPECT_EQ(static_cast<int64_t>(portable % d), static_cast<int64_t>(wide % d)) << a << " " << b;
    EXPECT_EQ(portable < PortableWide(c), wide < c);
    EXPECT_EQ(-portable > PortableWide(b), -wide > b);
  }
#else
  GTEST_SKIP() << "no 128-bit integer here to compare with; the chart's line tests use it";
#endif
}

TEST(PortableWide, KeepsProductsBeyond64Bits) {
  const PortableWide big = PortableWide(int64_t(1) << 40) * (int64_t(1) << 40);  // 2^80
  EXPECT_EQ(static_cast<int64_t>(big / (int64_t(1) << 46)), int64_t(1) << 34);
  // Division truncates toward zero: -2^80 - 5 over 2^46 is -2^34, and the remainder -5 keeps the
  // dividend's sign.
  EXPECT_EQ(static_cast<int64_t>((-big - 5) / (int64_t(1) << 46)), -(int64_t(1) << 34));
  EXPECT_EQ(static_cast<int64_t>((-big - 5) % (int64_t(1) << 46)), -5);
  EXPECT_TRUE(-big < PortableWide(INT64_MIN));
  EXPECT_TRUE(big > PortableWide(INT64_MAX));
}

}  // namespace

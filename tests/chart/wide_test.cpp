/*
 * Checks a signed 128-bit integer type in three ways. A table of fixed words works on every
 * target, 20000 generated cases compare the type with the compiler's __int128 where that exists,
 * and a last test uses powers of two that can be followed by hand. The first two evaluate the same
 * expression, divide it by d and pass each result to Same, which compares both words and prints
 * them in hex when they differ.
 */
#include "chart/wide.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using chart::PortableWide;

// A 128-bit value as its two words, high first.
struct Words {
  uint64_t high, low;
};

::testing::AssertionResult Same(const PortableWide& got, Words want) {
  if (got.High() == want.high && got.Low() == want.low) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << std::hex << "0x" << got.High() << "_" << got.Low()
                                       << " is not 0x" << want.high << "_" << want.low;
}

// (a * b - c) * 3 + a and its quotient and remainder by d, as the drawing computes them,
// with the words the compiler's 128 bits give for them (written down where there are
// any): every target checks the portable type, 32-bit ARM included.
TEST(PortableWide, GivesTheWordsOfA128BitInteger) {
  const struct {
    struct {
      int64_t a, b, c, d;
    } in;
    // Division truncates towards zero and a remainder takes the dividend's sign. For -7, 3, 0, 2
    // the value is -21 * 3 - 7 = -70 (low word ending in ba), the quotient -35 (dd) and the
    // remainder 0.
    Words value, quotient, remainder;
  } cases[] = {
      // A case's inputs, then its three results.
      // clang-format off
      {{0, 0, 0, 1},
       {0x0000000000000000, 0x0000000000000000}, {0x0000000000000000, 0x0000000000000000},
       {0x0000000000000000, 0x0000000000000000}},
      {{1, 1, 0, 1},
       {0x0000000000000000, 0x0000000000000004}, {0x0000000000000000, 0x0000000000000004},
       {0x0000000000000000, 0x0000000000000000}},
      {{-7, 3, 0, 2},
       {0xffffffffffffffff, 0xffffffffffffffba}, {0xffffffffffffffff, 0xffffffffffffffdd},
       {0x0000000000000000, 0x0000000000000000}},
      {{9223372036854775807, 17179869183, 0, 1},
       {0x00000005fffffffe, 0xfffffff400000002}, {0x00000005fffffffe, 0xfffffff400000002},
       {0x0000000000000000, 0x0000000000000000}},
      {{9223372036854775807, 17179869183, 4095, 34359738365},
       {0x00000005fffffffe, 0xfffffff3ffffd005}, {0x0000000000000000, 0xc000000027fffffe},
       {0x0000000000000000, 0x0000000477ffcfff}},
      {{-9223372036854775807, 17179869183, -4095, 3},
       {0xfffffffa00000001, 0x0000000c00002ffb}, {0xfffffffe00000000, 0x5555555955556554},
       {0xffffffffffffffff, 0xffffffffffffffff}},
      {{-4611686018427387904, 8589946937, 77, 70368744177665},
       {0xfffffffe7fffdbd4, 0xffffffffffffff19}, {0xffffffffffffffff, 0xfff9ffff6f540019},
       {0xffffffffffffffff, 0xffffc00090abff00}},
      {{4611686019415042225, -8589934592, -1, 10},
       {0xfffffffe7ffffffe, 0xdec98bda3ade68b4}, {0xffffffffd9999999, 0x7cadc12f6c4970df},
       {0xffffffffffffffff, 0xfffffffffffffffe}},
      {{123456789012345678, 987654321, 5, 1000003},
       {0x00000000012e94b7, 0x8a828c79032cae09}, {0x0000000000000013, 0xd47347fc3ec076f1},
       {0x0000000000000000, 0x0000000000046af6}},
      {{-123456789012345678, 987654321, -5, 7},
       {0xfffffffffed16b48, 0x757d7386fcd351f7}, {0xffffffffffd4c62e, 0xec367e37daf99dff},
       {0xffffffffffffffff, 0xfffffffffffffffe}},
      {{999999999999, -999999999, 0, 140737488355327},
       {0xffffffffffffff5d, 0x5ea2fa5269849dfc}, {0xffffffffffffffff, 0xfffffffffebabd46},
       {0xffffffffffffffff, 0xfffffa52683f5b42}},
      {{-9223372036854775807, -17179869183, 0, 140737488355327},
       {0x00000005fffffffd, 0xfffffff400000004}, {0x0000000000000000, 0x000bfffffffc0017},
       {0x0000000000000000, 0x00007ff3fffc001b}},
      // clang-format on
  };
  for (const auto& c : cases) {
    const auto& [a, b, sub, d] = c.in;
    // a is widened before the product, since a * b in int64_t would overflow in the larger cases.
    const PortableWide value = (PortableWide(a) * b - sub) * 3 + a;
    EXPECT_TRUE(Same(value, c.value)) << a << " " << b;
    EXPECT_TRUE(Same(value / d, c.quotient)) << a << " " << b << " / " << d;
    EXPECT_TRUE(Same(value % d, c.remainder)) << a << " " << b << " % " << d;
  }
}

// The same against the compiler's own 128 bits where there are any: sums, products and
// the drawing's divisions, signs mixed, every bit of the results compared.
TEST(PortableWide, ComputesAsA128BitInteger) {
#ifdef __SIZEOF_INT128__
  auto words = [](__int128 v) {
    return Words{static_cast<uint64_t>(static_cast<unsigned __int128>(v) >> 64),
                 static_cast<uint64_t>(v)};
  };
  // The fixed seed repeats the same cases in every run, so a failure can be reproduced.
  uint64_t seed = 99;
  auto next = [&] {
    seed = seed * 6364136223846793005u + 1442695040888963407u;
    // A shift by 1 to 30 bits varies the magnitude and clears the top bit, so the cast is never
    // negative and the sign factor cannot overflow.
    return static_cast<int64_t>(seed >> (seed % 30 + 1)) * ((seed >> 7) % 2 ? 1 : -1);
  };
  for (int i = 0; i < 20000; ++i) {
    // With |a| below 2^63 and |b| below 2^34 the product stays below 2^97, so three times it still
    // fits the signed 128 bits.
    const int64_t a = next(), b = next() % (int64_t(1) << 34), c = next() % 4096;
    int64_t d = (next() % (int64_t(1) << 35));
    // The divisor must be positive: 0 becomes 1 and -5 becomes 6.
    if (d <= 0) d = 1 - d;
    const __int128 wide = (static_cast<__int128>(a) * b - c) * 3 + a;
    const PortableWide portable = (PortableWide(a) * b - c) * 3 + a;
    ASSERT_TRUE(Same(portable, words(wide))) << a << " " << b;
    ASSERT_TRUE(Same(portable / d, words(wide / d))) << a << " " << b << " / " << d;
    ASSERT_TRUE(Same(portable % d, words(wide % d))) << a << " " << b << " % " << d;
    EXPECT_EQ(portable < PortableWide(c), wide < c);
    EXPECT_EQ(-portable > PortableWide(b), -wide > b);
  }
#else
  GTEST_SKIP() << "no 128-bit integer here: the table above checks the words";
#endif
}

TEST(PortableWide, KeepsProductsBeyond64Bits) {
  const PortableWide big = PortableWide(int64_t(1) << 40) * (int64_t(1) << 40);  // 2^80
  EXPECT_TRUE(Same(big, {uint64_t(1) << 16, 0}));
  EXPECT_EQ(static_cast<int64_t>(big / (int64_t(1) << 46)), int64_t(1) << 34);
  // -2^80 - 5 is just beyond an exact multiple of 2^46: truncation gives -2^34 with remainder -5,
  // where rounding down would give -2^34 - 1.
  EXPECT_EQ(static_cast<int64_t>((-big - 5) / (int64_t(1) << 46)), -(int64_t(1) << 34));
  EXPECT_EQ(static_cast<int64_t>((-big - 5) % (int64_t(1) << 46)), -5);
  // The low word of -2^80 is 0, so the high word has to decide the order.
  EXPECT_TRUE(-big < PortableWide(INT64_MIN));
  EXPECT_TRUE(big > PortableWide(INT64_MAX));
}

}  // namespace

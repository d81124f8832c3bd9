/*
 * Checks how plat narrows an Extended to int32, int64 or double, how it divides, and which error
 * each step raises. Cases that should fail go through ErrorText, which turns a raised error into
 * its German message, so one string comparison covers both the fact and the kind of error. Range
 * errors and invalid operations are kept apart: a value that fits 64 bits but not 32 gives the
 * first, one beyond 64 bits the second.
 */
#include "platform/arith.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "platform/errors.h"

using plat::Extended;

namespace {

// The message of the error `action` raised, or "" for none.
std::string ErrorText(const std::function<void()>& action) {
  // Catches plat::Exception only; an exception of another type leaves the helper and fails the
  // test. An expected "" therefore states that nothing was raised.
  try {
    action();
  } catch (const plat::Exception& e) {
    return e.Message();
  }
  return "";
}

const char* const kRange = "Fehler bei Bereichsprüfung";
const char* const kInvalid = "Ungültige Gleitkommaoperation";
const uint64_t kOne = uint64_t(1) << 63;  // the significand of a power of two
// FromParts with this significand gives 2 to the given exponent. kHuge / kTiny is 2^26000, too
// large even for Extended, while 2^1400 fits an Extended but exceeds a double, whose exponents end
// at 1023.
const Extended kHuge = Extended::FromParts(false, 13000, kOne);
const Extended kTiny = Extended::FromParts(false, -13000, kOne);
const Extended kBeyondDouble = Extended::FromParts(false, 1400, kOne);
const Extended kBelowDouble = Extended::FromParts(false, -1400, kOne);

TEST(Rounding, HalvesGoToTheEvenNeighbour) {
  const struct {
    Extended value;
    int32_t rounded;
  } cases[] = {
      {2.5, 2},
      {3.5, 4},
      {-2.5, -2},
      {-3.5, -4},
      {0.5, 0},
      {1.5, 2},
      {2.4999, 2},
      {2.5001, 3},
      {-0.4, 0},
      {2147483647.4, INT32_MAX},
      {-2147483648.5, INT32_MIN},
      {1e-300, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(plat::RoundInt32(c.value), c.rounded) << (double)c.value;
}

TEST(Rounding, ValuesBeyondTheirTypeRaise) {
  const Extended nan = Extended::NaN();
  const Extended inf = Extended::Infinity();
  const struct {
    Extended value;
    const char* round;
    const char* trunc;
  } cases[] = {
      {2147483647.5, kRange, ""},  // rounds up to 2^31, truncates to 2^31 - 1
      {-2147483648.5, "", ""},     // rounds to the even -2^31
      {-2147483649.0, kRange, kRange},
      {3e9, kRange, kRange},
      {-9223372036854775808.0, kRange, kRange},  // fits 64 bits, not 32
      {9223372036854775808.0, kInvalid, kInvalid},
      {1e19, kInvalid, kInvalid},
      {-1e19, kInvalid, kInvalid},
      {nan, kInvalid, kInvalid},
      {inf, kInvalid, kInvalid},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorText([&] { plat::RoundInt32(c.value); }), c.round) << (double)c.value;
    EXPECT_EQ(ErrorText([&] { plat::TruncInt32(c.value); }), c.trunc) << (double)c.value;
  }
  EXPECT_EQ(ErrorText([&] { plat::Round64(1e19); }), kInvalid);
  // -2^63 is the lowest int64 and must pass, though RoundInt32 rejects the same value above.
  EXPECT_EQ(plat::Round64(-9223372036854775808.0), std::numeric_limits<int64_t>::min());
}

TEST(Rounding, TruncationGoesTowardZero) {
  EXPECT_EQ(plat::TruncInt32(14.9999), 14);
  EXPECT_EQ(plat::TruncInt32(-2.9425), -2);
  // The fraction is dropped before the range counts: 2147483647.9 still fits here, while rounding
  // it would give 2^31.
  EXPECT_EQ(plat::TruncInt32(2147483647.9), INT32_MAX);
  EXPECT_EQ(plat::TruncInt32(-2147483648.9), INT32_MIN);
}

TEST(Division, RaisesTheFloatingPointErrors) {
  EXPECT_EQ(plat::Divide(1, 4), 0.25);
  EXPECT_EQ(ErrorText([] { plat::Divide(1e6, 0); }), "Gleitkommadivision durch Null");
  EXPECT_EQ(ErrorText([] { plat::Divide(-1, 0); }), "Gleitkommadivision durch Null");
  EXPECT_EQ(ErrorText([] { plat::Divide(0, 0); }), kInvalid);
  EXPECT_EQ(ErrorText([] { plat::Divide(kHuge, kTiny); }), "Gleitkommaüberlauf");
  // Underflow passes silently.
  EXPECT_EQ(ErrorText([] { plat::Divide(kTiny, kHuge); }), "");
}

TEST(Division, StoringIntoADoubleRaisesOnOverflowOnly) {
  EXPECT_EQ(plat::ToDouble(49.5), 49.5);
  EXPECT_EQ(ErrorText([] { plat::ToDouble(kBeyondDouble); }), "Gleitkommaüberlauf");
  EXPECT_EQ(ErrorText([] { plat::ToDouble(Extended::NaN()); }), kInvalid);
  // 2^-1400 lies below the smallest double, 2^-1074, so it becomes zero without an error.
  EXPECT_EQ(plat::ToDouble(kBelowDouble), 0.0);
}

}  // namespace

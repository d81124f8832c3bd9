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
  try {
    action();
  } catch (const plat::Exception& e) {
    return e.Message();
  }
  return "";
}

const char* const kRange = "Fehler bei Bereichsprüfung";
const char* const kInvalid = "Ungültige Gleitkommaoperation";

TEST(Rounding, HalvesGoToTheEvenNeighbour) {
  const struct {
    Extended value;
    int32_t rounded;
  } cases[] = {
      {2.5L, 2},
      {3.5L, 4},
      {-2.5L, -2},
      {-3.5L, -4},
      {0.5L, 0},
      {1.5L, 2},
      {2.4999L, 2},
      {2.5001L, 3},
      {-0.4L, 0},
      {2147483647.4L, INT32_MAX},
      {-2147483648.5L, INT32_MIN},
      {1e-300L, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(plat::RoundInt32(c.value), c.rounded) << (double)c.value;
}

TEST(Rounding, ValuesBeyondTheirTypeRaise) {
  const Extended nan = std::numeric_limits<Extended>::quiet_NaN();
  const Extended inf = std::numeric_limits<Extended>::infinity();
  const struct {
    Extended value;
    const char* round;
    const char* trunc;
  } cases[] = {
      {2147483647.5L, kRange, ""},  // rounds up to 2^31, truncates to 2^31 - 1
      {-2147483648.5L, "", ""},     // rounds to the even -2^31
      {-2147483649.0L, kRange, kRange},
      {3e9L, kRange, kRange},
      {-9223372036854775808.0L, kRange, kRange},  // fits 64 bits, not 32
      {9223372036854775808.0L, kInvalid, kInvalid},
      {1e19L, kInvalid, kInvalid},
      {-1e19L, kInvalid, kInvalid},
      {nan, kInvalid, kInvalid},
      {inf, kInvalid, kInvalid},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorText([&] { plat::RoundInt32(c.value); }), c.round) << (double)c.value;
    EXPECT_EQ(ErrorText([&] { plat::TruncInt32(c.value); }), c.trunc) << (double)c.value;
  }
  EXPECT_EQ(ErrorText([&] { plat::Round64(1e19L); }), kInvalid);
  EXPECT_EQ(plat::Round64(-9223372036854775808.0L), std::numeric_limits<int64_t>::min());
}

TEST(Rounding, TruncationGoesTowardZero) {
  EXPECT_EQ(plat::TruncInt32(14.9999L), 14);
  EXPECT_EQ(plat::TruncInt32(-2.9425L), -2);
  EXPECT_EQ(plat::TruncInt32(2147483647.9L), INT32_MAX);
  EXPECT_EQ(plat::TruncInt32(-2147483648.9L), INT32_MIN);
}

TEST(Division, RaisesTheFloatingPointErrors) {
  EXPECT_EQ(plat::Divide(1, 4), 0.25L);
  EXPECT_EQ(ErrorText([] { plat::Divide(1e6L, 0); }), "Gleitkommadivision durch Null");
  EXPECT_EQ(ErrorText([] { plat::Divide(-1, 0); }), "Gleitkommadivision durch Null");
  EXPECT_EQ(ErrorText([] { plat::Divide(0, 0); }), kInvalid);
  EXPECT_EQ(ErrorText([] { plat::Divide(1e4000L, 1e-4000L); }), "Gleitkommaüberlauf");
  // Underflow passes silently.
  EXPECT_EQ(ErrorText([] { plat::Divide(1e-4000L, 1e4000L); }), "");
}

TEST(Division, StoringIntoADoubleRaisesOnOverflowOnly) {
  EXPECT_EQ(plat::ToDouble(49.5L), 49.5);
  EXPECT_EQ(ErrorText([] { plat::ToDouble(1e400L); }), "Gleitkommaüberlauf");
  EXPECT_EQ(ErrorText([] { plat::ToDouble(std::numeric_limits<Extended>::quiet_NaN()); }),
            kInvalid);
  EXPECT_EQ(plat::ToDouble(1e-400L), 0.0);
}

}  // namespace

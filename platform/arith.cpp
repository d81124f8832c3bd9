/*
 * Turns extended values into integers and doubles, raising an error where the result would not
 * fit. Integer conversions first check the 64-bit range, then round or truncate, shift the
 * significand into place and, for 32 bits, narrow last.
 */
#include "platform/arith.h"

#include <cmath>
#include <limits>

#include "platform/errors.h"

namespace plat {

namespace {

// 2^63: values at or beyond it do not fit 64 bits.
const Extended& Limit() {
  static const Extended limit = Extended::FromParts(false, 63, uint64_t(1) << 63);
  return limit;
}

// A whole value within the 64-bit range as that integer.
int64_t WholeToInt64(Extended whole) {
  if (whole.IsZero()) return 0;
  // For a nonzero whole value the shift drops only zero bits: 5 has exponent 2, so shifting by 61
  // leaves 5.
  const uint64_t magnitude = whole.Significand() >> (63 - whole.Exponent());
  return static_cast<int64_t>(whole.Negative() ? 0 - magnitude : magnitude);
}

void CheckInt64Range(Extended v) {
  if (v.IsNaN() || v >= Limit() || v < -Limit()) throw EInvalidOp();
}

int32_t ToInt32(int64_t r) {
  if (r < std::numeric_limits<int32_t>::min() || r > std::numeric_limits<int32_t>::max())
    throw ERangeError();
  return static_cast<int32_t>(r);
}

}  // namespace

int64_t Round64(Extended v) {
  CheckInt64Range(v);
  const Extended r = v.NearbyInt();  // halves to even
  // Rounding can reach the limit after the first check passed: 2^63 - 0.5 goes to the even 2^63.
  if (r >= Limit()) throw EInvalidOp();
  return WholeToInt64(r);
}

int32_t RoundInt32(Extended v) {
  return ToInt32(Round64(v));
}

int32_t TruncInt32(Extended v) {
  CheckInt64Range(v);
  return ToInt32(WholeToInt64(v.Trunc()));
}

Extended Divide(Extended a, Extended b) {
  if (b.IsZero()) {
    if (a.IsZero() || a.IsNaN()) throw EInvalidOp();
    throw EZeroDivide();
  }
  const Extended q = a / b;
  if (q.IsNaN()) throw EInvalidOp();
  if (q.IsInf()) throw EOverflow();
  return q;
}

double ToDouble(Extended v) {
  if (v.IsNaN()) throw EInvalidOp();
  const double d = static_cast<double>(v);
  // Only a finite value that became infinite raises; an infinity passes through.
  if (std::isinf(d) && !v.IsInf()) throw EOverflow();
  return d;
}

}  // namespace plat

#include "platform/arith.h"

#include <cmath>
#include <limits>

#include "platform/errors.h"

namespace plat {

int64_t Round64(Extended v) {
  // 2^63 as an exact long double: values at or beyond it do not fit.
  const Extended limit = 9223372036854775808.0L;
  if (std::isnan(v) || v >= limit || v < -limit) throw EInvalidOp();
  Extended r = std::nearbyintl(v);  // default rounding mode: halves to even
  if (r >= limit) throw EInvalidOp();
  return static_cast<int64_t>(r);
}

int32_t RoundInt32(Extended v) {
  int64_t r = Round64(v);
  if (r < std::numeric_limits<int32_t>::min() || r > std::numeric_limits<int32_t>::max())
    throw ERangeError();
  return static_cast<int32_t>(r);
}

int32_t TruncInt32(Extended v) {
  const Extended limit = 9223372036854775808.0L;
  if (std::isnan(v) || v >= limit || v < -limit) throw EInvalidOp();
  Extended t = std::trunc(v);
  if (t < std::numeric_limits<int32_t>::min() || t > std::numeric_limits<int32_t>::max())
    throw ERangeError();
  return static_cast<int32_t>(t);
}

Extended Divide(Extended a, Extended b) {
  if (b == 0) {
    if (a == 0 || std::isnan(a)) throw EInvalidOp();
    throw EZeroDivide();
  }
  Extended q = a / b;
  if (std::isnan(q)) throw EInvalidOp();
  if (std::isinf(q)) throw EOverflow();
  return q;
}

double ToDouble(Extended v) {
  if (std::isnan(v)) throw EInvalidOp();
  double d = static_cast<double>(v);
  if (std::isinf(d) && !std::isinf(v)) throw EOverflow();
  return d;
}

}  // namespace plat

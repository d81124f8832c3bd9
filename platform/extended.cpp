#include "platform/extended.h"

#include <cstring>
#include <utility>

namespace plat {

namespace {

constexpr int32_t kMinExp = -16382;  // of the smallest normal value
constexpr int32_t kMaxExp = 16383;
constexpr uint64_t kTop = uint64_t(1) << 63;
#ifndef __SIZEOF_INT128__
constexpr uint64_t kLow32 = 0xFFFFFFFFu;  // the two-digit paths, where there is no 128-bit type
#endif

int LeadingZeros(uint64_t v) {  // v != 0
  return __builtin_clzll(v);
}

// The 128-bit product of a and b.
void Multiply(uint64_t a, uint64_t b, uint64_t& hi, uint64_t& lo) {
#ifdef __SIZEOF_INT128__
  const unsigned __int128 p = static_cast<unsigned __int128>(a) * b;
  hi = static_cast<uint64_t>(p >> 64);
  lo = static_cast<uint64_t>(p);
#else
  const uint64_t a0 = a & kLow32, a1 = a >> 32, b0 = b & kLow32, b1 = b >> 32;
  const uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
  const uint64_t mid = (p00 >> 32) + (p01 & kLow32) + (p10 & kLow32);
  lo = (mid << 32) | (p00 & kLow32);
  hi = p11 + (p01 >> 32) + (p10 >> 32) + (mid >> 32);
#endif
}

// (hi, lo) / v for hi < v and v with its top bit set: the quotient and the remainder.
uint64_t Divide(uint64_t hi, uint64_t lo, uint64_t v, uint64_t& rem) {
#ifdef __SIZEOF_INT128__
  const unsigned __int128 n = (static_cast<unsigned __int128>(hi) << 64) | lo;
  rem = static_cast<uint64_t>(n % v);
  return static_cast<uint64_t>(n / v);
#else
  // Long division in two 32-bit digits, each digit estimated and then corrected.
  const uint64_t b = uint64_t(1) << 32;
  const uint64_t vn1 = v >> 32, vn0 = v & kLow32;
  const uint64_t un1 = lo >> 32, un0 = lo & kLow32;
  uint64_t q1 = hi / vn1, rhat = hi - q1 * vn1;
  while (q1 >= b || q1 * vn0 > b * rhat + un1) {
    --q1;
    rhat += vn1;
    if (rhat >= b) break;
  }
  const uint64_t un21 = hi * b + un1 - q1 * v;
  uint64_t q0 = un21 / vn1;
  rhat = un21 - q0 * vn1;
  while (q0 >= b || q0 * vn0 > b * rhat + un0) {
    --q0;
    rhat += vn1;
    if (rhat >= b) break;
  }
  rem = un21 * b + un0 - q0 * v;
  return q1 * b + q0;
#endif
}

}  // namespace

// What the class's operations share: rounding an exact result into the format.
struct ExtendedMath {
  static Extended Make(bool neg, int32_t exp, uint64_t mant) {
    Extended r;
    r.neg_ = neg;
    r.exp_ = mant == 0 ? 0 : exp;
    r.mant_ = mant;
    return r;
  }

  static Extended Special(bool neg, Extended::Kind kind) {
    Extended r;
    r.neg_ = neg;
    r.kind_ = kind;
    return r;
  }

  // (hi + rest / 2^64) * 2^(exp - 63), hi with its top bit set, rounded to the format:
  // below the smallest normal exponent with fewer digits, as the format's subnormals.
  static Extended Round(bool neg, int32_t exp, uint64_t hi, uint64_t rest) {
    if (exp < kMinExp) {
      const int32_t shift = kMinExp - exp;
      if (shift >= 65) {
        rest = 1;  // nonzero, far below a half
        hi = 0;
      } else if (shift == 64) {
        rest = hi | (rest != 0);
        hi = 0;
      } else {
        const uint64_t lost = rest << (64 - shift);
        rest = (hi << (64 - shift)) | (rest >> shift) | (lost != 0);
        hi >>= shift;
      }
      exp = kMinExp;
    }
    if (rest > kTop || (rest == kTop && (hi & 1))) {
      if (++hi == 0) {
        hi = kTop;
        ++exp;
      }
    }
    if (exp > kMaxExp) return Special(neg, Extended::Kind::Inf);
    return Make(neg, exp, hi);
  }

  static Extended FromMagnitude(bool neg, uint64_t u) {
    if (u == 0) return Make(neg, 0, 0);
    const int z = LeadingZeros(u);
    return Make(neg, 63 - z, u << z);
  }
};

Extended::Extended(double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  neg_ = bits >> 63;
  const int32_t field = static_cast<int32_t>((bits >> 52) & 0x7FF);
  const uint64_t fraction = bits & ((uint64_t(1) << 52) - 1);
  if (field == 0x7FF) {
    kind_ = fraction ? Kind::NaN : Kind::Inf;
  } else if (field == 0) {
    if (fraction != 0) {  // subnormal: fraction * 2^-1074
      const int z = LeadingZeros(fraction);
      mant_ = fraction << z;
      exp_ = -1011 - z;
    }
  } else {
    mant_ = (fraction | (uint64_t(1) << 52)) << 11;
    exp_ = field - 1023;
  }
}

Extended::Extended(int64_t i) {
  const uint64_t u = i < 0 ? 0 - static_cast<uint64_t>(i) : static_cast<uint64_t>(i);
  *this = ExtendedMath::FromMagnitude(i < 0, u);
}

Extended Extended::NaN() {
  return ExtendedMath::Special(false, Kind::NaN);
}

Extended Extended::Infinity() {
  return ExtendedMath::Special(false, Kind::Inf);
}

Extended Extended::FromParts(bool negative, int32_t exponent, uint64_t significand) {
  Extended r = ExtendedMath::Make(negative, exponent, significand);
  return r.Normalized();
}

Extended Extended::Normalized() const {
  if (kind_ != Kind::Finite || mant_ == 0 || (mant_ & kTop)) return *this;
  Extended r = *this;
  const int z = LeadingZeros(mant_);
  r.mant_ <<= z;
  r.exp_ -= z;
  return r;
}

Extended::operator double() const {
  const uint64_t sign = static_cast<uint64_t>(neg_) << 63;
  uint64_t bits = sign;
  if (kind_ == Kind::NaN) {
    bits = 0x7FF8000000000000u;
  } else if (kind_ == Kind::Inf) {
    bits |= uint64_t(0x7FF) << 52;
  } else if (mant_ != 0) {
    const Extended n = Normalized();
    int32_t exp = n.exp_;
    const int32_t shift = exp >= -1022 ? 11 : 11 + (-1022 - exp);
    uint64_t q = 0;
    if (shift <= 64) {
      q = shift == 64 ? 0 : n.mant_ >> shift;
      const uint64_t rem = shift == 64 ? n.mant_ : n.mant_ << (64 - shift);
      if (rem > kTop || (rem == kTop && (q & 1))) ++q;
    }
    if (exp >= -1022) {
      if (q == uint64_t(1) << 53) {
        q >>= 1;
        ++exp;
      }
      if (exp > 1023)
        bits |= uint64_t(0x7FF) << 52;
      else
        bits |= (static_cast<uint64_t>(exp + 1023) << 52) | (q & ((uint64_t(1) << 52) - 1));
    } else {
      bits |= q;  // a subnormal; 2^52 is the smallest normal value, the same bits
    }
  }
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

int Extended::Compare(const Extended& a, const Extended& b) {
  if (a.IsNaN() || b.IsNaN()) return 2;
  const bool za = a.IsZero(), zb = b.IsZero();
  if (za && zb) return 0;
  const bool na = !za && a.neg_, nb = !zb && b.neg_;
  if (na != nb) return na ? -1 : 1;
  // The same sign: compare magnitudes (zero below everything), then turn for negatives.
  int m;
  if (za || zb) {
    m = za ? -1 : 1;
  } else if (a.IsInf() || b.IsInf()) {
    m = a.IsInf() == b.IsInf() ? 0 : (a.IsInf() ? 1 : -1);
  } else {
    const Extended x = a.Normalized(), y = b.Normalized();
    if (x.exp_ != y.exp_)
      m = x.exp_ < y.exp_ ? -1 : 1;
    else
      m = x.mant_ == y.mant_ ? 0 : (x.mant_ < y.mant_ ? -1 : 1);
  }
  return na ? -m : m;
}

Extended operator+(const Extended& a, const Extended& b) {
  if (a.IsNaN() || b.IsNaN()) return Extended::NaN();
  if (a.IsInf() || b.IsInf()) {
    if (a.IsInf() && b.IsInf() && a.neg_ != b.neg_) return Extended::NaN();
    return a.IsInf() ? a : b;
  }
  if (a.IsZero()) return b.IsZero() ? ExtendedMath::Make(a.neg_ && b.neg_, 0, 0) : b;
  if (b.IsZero()) return a;
  Extended x = a.Normalized(), y = b.Normalized();
  if (x.exp_ < y.exp_ || (x.exp_ == y.exp_ && x.mant_ < y.mant_)) std::swap(x, y);
  // y's significand aligned to x's, in two words, what falls off kept as a sticky bit.
  const int64_t d = static_cast<int64_t>(x.exp_) - y.exp_;
  uint64_t yhi, ylo;
  if (d == 0) {
    yhi = y.mant_, ylo = 0;
  } else if (d < 64) {
    yhi = y.mant_ >> d, ylo = y.mant_ << (64 - d);
  } else if (d == 64) {
    yhi = 0, ylo = y.mant_;
  } else if (d < 128) {
    const int s = static_cast<int>(d - 64);
    yhi = 0, ylo = (y.mant_ >> s) | ((y.mant_ << (64 - s)) != 0);
  } else {
    yhi = 0, ylo = 1;
  }
  int32_t exp = x.exp_;
  uint64_t hi, lo;
  if (x.neg_ == y.neg_) {
    lo = ylo;
    hi = x.mant_ + yhi;
    if (hi < x.mant_) {  // carried out: one digit to the right
      lo = (lo >> 1) | (hi << 63) | (lo & 1);
      hi = (hi >> 1) | kTop;
      ++exp;
    }
  } else {
    lo = 0 - ylo;
    hi = x.mant_ - yhi - (ylo != 0);
    if (hi == 0 && lo == 0) return ExtendedMath::Make(false, 0, 0);
    if (hi == 0) {
      hi = lo, lo = 0;
      exp -= 64;
    }
    const int z = LeadingZeros(hi);
    if (z > 0) {
      hi = (hi << z) | (lo >> (64 - z));
      lo <<= z;
      exp -= z;
    }
  }
  return ExtendedMath::Round(x.neg_, exp, hi, lo);
}

Extended operator*(const Extended& a, const Extended& b) {
  const bool neg = a.neg_ != b.neg_;
  if (a.IsNaN() || b.IsNaN()) return Extended::NaN();
  if (a.IsInf() || b.IsInf()) {
    if (a.IsZero() || b.IsZero()) return Extended::NaN();
    return ExtendedMath::Special(neg, Extended::Kind::Inf);
  }
  if (a.IsZero() || b.IsZero()) return ExtendedMath::Make(neg, 0, 0);
  const Extended x = a.Normalized(), y = b.Normalized();
  uint64_t hi, lo;
  Multiply(x.mant_, y.mant_, hi, lo);
  int32_t exp = x.exp_ + y.exp_ + 1;
  if (!(hi & kTop)) {
    hi = (hi << 1) | (lo >> 63);
    lo <<= 1;
    --exp;
  }
  return ExtendedMath::Round(neg, exp, hi, lo);
}

Extended operator/(const Extended& a, const Extended& b) {
  const bool neg = a.neg_ != b.neg_;
  if (a.IsNaN() || b.IsNaN()) return Extended::NaN();
  if (a.IsInf())
    return b.IsInf() ? Extended::NaN() : ExtendedMath::Special(neg, Extended::Kind::Inf);
  if (b.IsInf()) return ExtendedMath::Make(neg, 0, 0);
  if (b.IsZero())
    return a.IsZero() ? Extended::NaN() : ExtendedMath::Special(neg, Extended::Kind::Inf);
  if (a.IsZero()) return ExtendedMath::Make(neg, 0, 0);
  const Extended x = a.Normalized(), y = b.Normalized();
  uint64_t q, r;
  int32_t exp;
  if (x.mant_ >= y.mant_) {
    q = Divide(x.mant_ >> 1, x.mant_ << 63, y.mant_, r);
    exp = x.exp_ - y.exp_;
  } else {
    q = Divide(x.mant_, 0, y.mant_, r);
    exp = x.exp_ - y.exp_ - 1;
  }
  // The remainder against half the divisor: the digits after the quotient's last.
  const uint64_t rest = r == 0 ? 0 : r > y.mant_ - r ? kTop + 1 : r == y.mant_ - r ? kTop : 1;
  return ExtendedMath::Round(neg, exp, q, rest);
}

namespace {

// The whole part of a finite value's magnitude and what is left of it, as a fraction of
// 2^64; false when the value is whole already.
bool Split(uint64_t mant, int32_t exp, uint64_t& whole, uint64_t& fraction) {
  if (exp >= 63) return false;
  if (exp < -1) {
    whole = 0, fraction = 1;  // below a half, nonzero
  } else {
    const int f = 63 - exp;  // 1 .. 64 digits after the point
    whole = f == 64 ? 0 : mant >> f;
    fraction = f == 64 ? mant : mant << (64 - f);
  }
  return true;
}

}  // namespace

Extended Extended::NearbyInt() const {
  if (kind_ != Kind::Finite || mant_ == 0) return *this;
  const Extended n = Normalized();
  uint64_t whole, fraction;
  if (!Split(n.mant_, n.exp_, whole, fraction)) return *this;
  if (fraction > kTop || (fraction == kTop && (whole & 1))) ++whole;
  return ExtendedMath::FromMagnitude(neg_, whole);
}

Extended Extended::Trunc() const {
  if (kind_ != Kind::Finite || mant_ == 0) return *this;
  const Extended n = Normalized();
  uint64_t whole, fraction;
  if (!Split(n.mant_, n.exp_, whole, fraction)) return *this;
  return ExtendedMath::FromMagnitude(neg_, whole);
}

Extended Extended::Sqrt() const {
  if (IsNaN() || IsZero()) return *this;
  if (neg_) return NaN();
  if (IsInf()) return *this;
  const Extended n = Normalized();
  // n = mant * 2^k; N = mant * 2^j in [2^126, 2^128) with k - j even.
  const int32_t k = n.exp_ - 63;
  const int j = (k % 2 == 0) ? 64 : 63;
  const uint64_t nhi = j == 64 ? n.mant_ : n.mant_ >> 1;
  const uint64_t nlo = j == 64 ? 0 : n.mant_ << 63;
  // The whole square root of N, digit by digit.
  uint64_t s = 0;
  for (int bit = 63; bit >= 0; --bit) {
    const uint64_t t = s | (uint64_t(1) << bit);
    uint64_t hi, lo;
    Multiply(t, t, hi, lo);
    if (hi < nhi || (hi == nhi && lo <= nlo)) s = t;
  }
  uint64_t hi, lo;
  Multiply(s, s, hi, lo);
  // N - s^2 against s: above means the root lies beyond s + 1/2 (never on it exactly).
  const uint64_t remLo = nlo - lo;
  const uint64_t remHi = nhi - hi - (nlo < lo);
  const bool exact = remHi == 0 && remLo == 0;
  const bool up = remHi != 0 || remLo > s;
  const uint64_t rest = up ? kTop + 1 : exact ? 0 : 1;
  return ExtendedMath::Round(false, (k - j) / 2 + 63, s, rest);
}

}  // namespace plat

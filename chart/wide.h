// A signed 128-bit integer for the line drawing's products of two 33-bit distances:
// the compiler's own where it has one, else PortableWide, two 64-bit words (32-bit ARM).
// Division only by positive values below 2^47, which is all the drawing needs.
#pragma once

#include <cstdint>

namespace chart {

class PortableWide {
  using Wide = PortableWide;

 public:
  constexpr PortableWide(int64_t v = 0)
      : hi_(v < 0 ? ~uint64_t(0) : 0), lo_(static_cast<uint64_t>(v)) {}
  explicit operator int64_t() const { return static_cast<int64_t>(lo_); }
  // The two words of the two's complement, for a check against another computation.
  uint64_t High() const { return hi_; }
  uint64_t Low() const { return lo_; }

  friend Wide operator+(Wide a, Wide b) {
    Wide r;
    r.lo_ = a.lo_ + b.lo_;
    r.hi_ = a.hi_ + b.hi_ + (r.lo_ < a.lo_);
    return r;
  }
  Wide operator-() const {
    Wide r;
    r.lo_ = 0 - lo_;
    r.hi_ = ~hi_ + (lo_ == 0);
    return r;
  }
  friend Wide operator-(Wide a, Wide b) { return a + -b; }
  friend Wide operator*(Wide a, Wide b) {
    Wide r;
    Multiply(a.lo_, b.lo_, r.hi_, r.lo_);
    r.hi_ += a.hi_ * b.lo_ + a.lo_ * b.hi_;
    return r;
  }
  // Truncating toward zero, as the built-in division; b > 0 and b < 2^47.
  friend Wide operator/(Wide a, Wide b) {
    Wide q;
    DivMod(a, static_cast<uint64_t>(b.lo_), q);
    return q;
  }
  friend Wide operator%(Wide a, Wide b) {
    Wide q;
    return DivMod(a, static_cast<uint64_t>(b.lo_), q);
  }

  friend bool operator<(Wide a, Wide b) {
    const int64_t ha = static_cast<int64_t>(a.hi_), hb = static_cast<int64_t>(b.hi_);
    return ha != hb ? ha < hb : a.lo_ < b.lo_;
  }
  friend bool operator>(Wide a, Wide b) { return b < a; }
  friend bool operator<=(Wide a, Wide b) { return !(b < a); }
  friend bool operator>=(Wide a, Wide b) { return !(a < b); }
  friend bool operator==(Wide a, Wide b) { return a.hi_ == b.hi_ && a.lo_ == b.lo_; }
  friend bool operator!=(Wide a, Wide b) { return !(a == b); }

 private:
  static void Multiply(uint64_t a, uint64_t b, uint64_t& hi, uint64_t& lo) {
    const uint64_t m = 0xFFFFFFFFu;
    const uint64_t a0 = a & m, a1 = a >> 32, b0 = b & m, b1 = b >> 32;
    const uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    const uint64_t mid = (p00 >> 32) + (p01 & m) + (p10 & m);
    lo = (mid << 32) | (p00 & m);
    hi = p11 + (p01 >> 32) + (p10 >> 32) + (mid >> 32);
  }
  // a = q * v + r with q toward zero and r of a's sign; returns r. In 16-bit digits, so
  // that each partial remainder (below v < 2^47) times 2^16 fits 64 bits.
  static Wide DivMod(Wide a, uint64_t v, Wide& q) {
    const bool negative = static_cast<int64_t>(a.hi_) < 0;
    const Wide m = negative ? -a : a;
    uint64_t rem = 0;
    Wide quotient;
    for (int digit = 7; digit >= 0; --digit) {
      const uint64_t word = digit >= 4 ? m.hi_ : m.lo_;
      const uint64_t d = (word >> (16 * (digit % 4))) & 0xFFFF;
      rem = (rem << 16) | d;
      const uint64_t qd = rem / v;
      rem -= qd * v;
      uint64_t& target = digit >= 4 ? quotient.hi_ : quotient.lo_;
      target |= qd << (16 * (digit % 4));
    }
    const Wide r = static_cast<int64_t>(rem);
    q = negative ? -quotient : quotient;
    return negative ? -r : r;
  }

  uint64_t hi_, lo_;
};

#ifdef __SIZEOF_INT128__
using Wide = __int128;
#else
using Wide = PortableWide;
#endif

}  // namespace chart

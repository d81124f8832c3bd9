// The extended precision the program's intermediate results are held in: a 64-bit
// significand and a 15-bit exponent, every operation rounded to nearest, halves to even,
// as an x87 unit does it in its extended format. Computed in integers, so the same on
// every machine: long double is that format on x86 only (software binary128 on arm64,
// plain double on armhf), and stored results, pixels and labels must not depend on the
// machine that made them.
#pragma once

#include <cstdint>

namespace plat {

class Extended {
 public:
  constexpr Extended() = default;  // +0
  // Exact, as the conversions into the extended format are.
  Extended(double d);  // NOLINT: implicit, as the built-in conversion is
  Extended(int32_t i) : Extended(static_cast<int64_t>(i)) {}
  Extended(int64_t i);
  // The machine's long double is what this type replaces: no silent mixing with it.
  Extended(long double) = delete;

  static Extended NaN();
  static Extended Infinity();

  // Rounded to the nearest double, halves to even (a double beyond its range: infinity).
  explicit operator double() const;

  bool IsNaN() const { return kind_ == Kind::NaN; }
  bool IsInf() const { return kind_ == Kind::Inf; }
  bool IsZero() const { return kind_ == Kind::Finite && mant_ == 0; }
  bool Negative() const { return neg_; }

  Extended operator-() const {
    Extended r = *this;
    r.neg_ = !neg_;
    return r;
  }
  friend Extended operator+(const Extended& a, const Extended& b);
  friend Extended operator-(const Extended& a, const Extended& b) { return a + -b; }
  friend Extended operator*(const Extended& a, const Extended& b);
  friend Extended operator/(const Extended& a, const Extended& b);
  Extended& operator+=(const Extended& b) { return *this = *this + b; }

  // Ordered comparisons; NaN is unordered (every comparison but != is false).
  friend bool operator<(const Extended& a, const Extended& b) { return Compare(a, b) == -1; }
  friend bool operator>(const Extended& a, const Extended& b) { return Compare(b, a) == -1; }
  friend bool operator<=(const Extended& a, const Extended& b) {
    const int c = Compare(a, b);
    return c == -1 || c == 0;
  }
  friend bool operator>=(const Extended& a, const Extended& b) { return b <= a; }
  friend bool operator==(const Extended& a, const Extended& b) { return Compare(a, b) == 0; }
  friend bool operator!=(const Extended& a, const Extended& b) { return !(a == b); }

  Extended Abs() const {
    Extended r = *this;
    r.neg_ = false;
    return r;
  }
  // The nearest whole number, halves to even; toward zero.
  Extended NearbyInt() const;
  Extended Trunc() const;
  Extended Sqrt() const;  // NaN below zero, -0 for -0

  // The value as significand * 2^(exponent - 63), for tests: significand 0 for zero.
  uint64_t Significand() const { return mant_; }
  int32_t Exponent() const { return exp_; }
  static Extended FromParts(bool negative, int32_t exponent, uint64_t significand);

 private:
  enum class Kind : uint8_t { Finite, Inf, NaN };
  // -1, 0, 1, or 2 when unordered.
  static int Compare(const Extended& a, const Extended& b);
  Extended Normalized() const;

  // Finite: mant_ * 2^(exp_ - 63); nonzero values kept with the top bit of mant_ set,
  // except the subnormal ones at the smallest exponent.
  uint64_t mant_ = 0;
  int32_t exp_ = 0;
  bool neg_ = false;
  Kind kind_ = Kind::Finite;

  friend struct ExtendedMath;
};

}  // namespace plat

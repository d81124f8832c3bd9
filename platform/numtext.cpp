#include "platform/numtext.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/errors.h"
#include "platform/system.h"

namespace plat {

namespace {

char g_separator = '.';

// Digits and decimal exponent of a value rounded to `significant` digits:
// value = 0.d1d2d3... * 10^(exponent) is avoided; we keep d1.d2d3... * 10^exp.
struct Decimal {
  bool negative = false;
  std::string digits;  // without trailing zeros removed
  int exp = 0;         // power of ten of the first digit
};

// True when the positive value `a` lies exactly halfway between its two neighbours at
// `decimals` decimals (a negative count rounds to tens, hundreds, ...).
bool IsExactHalf(double a, int decimals) {
  if (decimals >= 0) {
    // a = odd * 2^-bits has exactly `bits` decimals, the last being a 5.
    uint64_t word;
    std::memcpy(&word, &a, sizeof word);
    int biased = static_cast<int>(word >> 52);
    uint64_t mant = word & ((uint64_t{1} << 52) - 1);
    if (biased != 0)
      mant |= uint64_t{1} << 52;
    else
      biased = 1;  // subnormal
    int bits = 1075 - biased - __builtin_ctzll(mant);
    return bits == decimals + 1;
  }
  // An integer ending in 5 and zeros; its odd part is below 2^53 < 5^23, so no half
  // lies beyond 22 decimal places.
  static const double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                  1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  int places = -decimals;
  if (places > 22) return false;
  return std::fmod(a, kPow10[places]) == 5 * kPow10[places - 1];
}

// Adds one in the last place of a decimal text, carrying past the point: "9.9" becomes
// "10.0".
void RoundUpLastPlace(std::string& text) {
  for (size_t i = text.size(); i-- > 0;) {
    if (text[i] == '.') continue;
    if (text[i] != '9') {
      ++text[i];
      return;
    }
    text[i] = '0';
  }
  text.insert(text.begin(), '1');
}

// The positive value `a` with `decimals` decimals. An exact half rounds away from zero,
// as the run time's number text does, where to_chars takes the even neighbour: it is
// written exactly, with its 5 in the next place, and rounded up by hand.
std::string FixedText(double a, int decimals) {
  bool half = a != 0 && IsExactHalf(a, decimals);
  std::string text = FixedDecimals(a, decimals + half);
  if (half) {
    text.pop_back();
    if (text.back() == '.') text.pop_back();
    RoundUpLastPlace(text);
  }
  return text;
}

Decimal SignificantDigits(double a, int significant) {
  char buf[64];
  auto res =
      std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, significant - 1);
  std::string text(buf, res.ptr);
  Decimal d;
  auto e = text.find('e');
  for (size_t i = 0; i < e; ++i)
    if (text[i] != '.') d.digits += text[i];
  d.exp = std::atoi(text.c_str() + e + 1);
  return d;
}

// As FixedText, at `significant` digits.
Decimal ToSignificant(double value, int significant) {
  double a = std::fabs(value);
  Decimal d = SignificantDigits(a, significant);
  // d.exp is the rounded exponent: a value that carried into the next power of ten (all
  // nines) was rounded up already, and is no half at the place the new exponent gives.
  if (IsExactHalf(a, significant - 1 - d.exp)) {
    d = SignificantDigits(a, significant + 1);
    d.digits.pop_back();
    RoundUpLastPlace(d.digits);
  }
  d.negative = std::signbit(value);
  return d;
}

bool AllZero(const std::string& s) {
  return s.find_first_not_of("0.,") == std::string::npos;
}

std::string Scientific(const Decimal& d) {
  std::string mant = d.digits;
  while (mant.size() > 1 && mant.back() == '0') mant.pop_back();
  std::string out = d.negative ? "-" : "";
  out += mant[0];
  if (mant.size() > 1) out += g_separator + mant.substr(1);
  out += "E" + std::to_string(d.exp);
  return out;
}

}  // namespace

std::string FixedDecimals(double value, int decimals) {
  char buf[512];  // the largest double with the decimals of any caller
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  if (r.ec != std::errc()) return ExactNumber(value);  // beyond any figure's decimals
  return std::string(buf, r.ptr);
}

std::string ExactNumber(double value) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

char DecimalSeparator() {
  return g_separator;
}
void SetDecimalSeparator(char separator) {
  g_separator = separator;
}

char SystemDecimalSeparator() {
  return sys::UserDecimalSeparator();
}

std::string FormatGeneral(double value, int precision) {
  if (value == 0) return "0";
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  Decimal d = ToSignificant(value, precision);
  if (d.exp + 1 > precision || d.exp < -4) return Scientific(d);
  std::string digits = d.digits;
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  std::string intPart, fracPart;
  if (d.exp < 0) {
    intPart = "0";
    fracPart = std::string(-d.exp - 1, '0') + digits;
  } else {
    digits.resize(std::max<size_t>(digits.size(), d.exp + 1), '0');
    intPart = digits.substr(0, d.exp + 1);
    fracPart = digits.substr(d.exp + 1);
  }
  std::string out = d.negative ? "-" : "";
  out += intPart;
  if (!fracPart.empty()) out += g_separator + fracPart;
  return out;
}

std::string FormatFixed(double value, int precision, int digits) {
  if (std::isnan(value) || std::isinf(value)) return FormatGeneral(value, precision);
  if (value != 0) {
    Decimal d = ToSignificant(value, precision);
    if (d.exp + 1 > precision) return FormatGeneral(value, precision);
    // Rounding at `precision` significant digits is coarser than at `digits` decimals:
    // round there and fill the remaining decimals with zeros.
    if (d.exp - precision + 1 > -digits) {
      std::string text = FixedText(std::fabs(value), std::max(0, precision - 1 - d.exp));
      if (text.find('.') == std::string::npos && digits > 0) text += '.';
      auto dot = text.find('.');
      if (dot != std::string::npos) text.resize(dot + 1 + digits, '0');
      if (dot != std::string::npos) text[dot] = g_separator;
      return (d.negative && !AllZero(text) ? "-" : "") + text;
    }
  }
  std::string text = FixedText(std::fabs(value), digits);
  auto dot = text.find('.');
  if (dot != std::string::npos) text[dot] = g_separator;
  return (std::signbit(value) && !AllZero(text) ? "-" : "") + text;
}

bool TryTextToFloat(const std::string& text, double& value) {
  std::string t = text;
  size_t b = t.find_first_not_of(' '), e = t.find_last_not_of(' ');
  if (b == std::string::npos) return false;
  t = t.substr(b, e - b + 1);
  std::string norm;
  size_t i = 0;
  if (t[i] == '+' || t[i] == '-') norm += t[i++];
  size_t mantDigits = 0;
  bool seenSep = false;
  for (; i < t.size(); ++i) {
    char c = t[i];
    if (c >= '0' && c <= '9') {
      norm += c;
      ++mantDigits;
    } else if (c == g_separator && !seenSep) {
      norm += '.';
      seenSep = true;
    } else {
      break;
    }
  }
  if (mantDigits == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    norm += 'e';
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) norm += t[i++];
    size_t expDigits = 0;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i, ++expDigits) norm += t[i];
    if (expDigits == 0) return false;
  }
  if (i != t.size()) return false;
  const char* first = norm.c_str();
  if (*first == '+') ++first;
  double v = 0;
  auto res = std::from_chars(first, norm.c_str() + norm.size(), v);
  if (res.ec == std::errc::result_out_of_range) {
    // Underflow passes silently as zero; overflow is not a valid number.
    if (std::fabs(std::strtold(first, nullptr)) < 1)
      v = 0;
    else
      return false;
  } else if (res.ec != std::errc() || res.ptr != norm.c_str() + norm.size()) {
    return false;
  }
  value = v;
  return true;
}

double StrToFloat(const std::string& text) {
  double v;
  if (!TryTextToFloat(text, v)) ThrowConvert(msg::kInvalidFloat, text);
  return v;
}

bool TryStrToInt(const std::string& text, int32_t& value) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= text.size()) return false;
  uint64_t acc = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return false;
    acc = acc * base + d;
    if (acc > 0xFFFFFFFFull) return false;
  }
  int64_t v;
  if (base == 16) {
    // Hexadecimal text fills the 32 bits: $FFFFFFFF is -1.
    v = static_cast<int32_t>(static_cast<uint32_t>(acc));
    if (negative) v = -v;
    if (v > INT32_MAX) return false;
  } else {
    v = negative ? -static_cast<int64_t>(acc) : static_cast<int64_t>(acc);
    if (v < INT32_MIN || v > INT32_MAX) return false;
  }
  value = static_cast<int32_t>(v);
  return true;
}

int32_t StrToInt(const std::string& text) {
  int32_t v;
  if (!TryStrToInt(text, v)) ThrowConvert(msg::kInvalidInteger, text);
  return v;
}

std::string Trim(const std::string& text) {
  size_t b = 0, e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= 32) ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= 32) --e;
  return text.substr(b, e - b);
}

}  // namespace plat

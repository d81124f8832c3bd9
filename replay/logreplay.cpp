#include "replay/logreplay.h"

#include <algorithm>
#include <cmath>
#include <cstring>

bool IsHeaderLine(const std::string& t) {
  return t.size() == 19 && t[2] == '.' && t[5] == '.' && t[13] == ':' && t[16] == ':';
}

plat::Extended HoursOfDay(plat::TDateTime time) {
  int h, m, s, ms;
  plat::DecodeTime(time, h, m, s, ms);
  return plat::Extended(h) + (plat::Extended(m * 60000.0) + s * 1000.0 + ms) / 3600000.0;
}

ReplayXAxis::ReplayXAxis(plat::TDateTime startTime, int32_t startHour)
    : startAfterEdge_(HoursOfDay(startTime) - startHour),
      high_(static_cast<double>(startAfterEdge_)),
      low_(static_cast<double>(startAfterEdge_ - high_)) {}

double ReplayXAxis::X(int32_t i) const {
  double x;
  if (QuickX(i, x)) return x;
  return static_cast<double>(startAfterEdge_ + plat::Extended(i) / 3600);
}

// X in doubles, each part's rounding error kept: the sum is known far more closely than
// the extended arithmetic rounds it, so where it lies clearly off the middle between two
// doubles, its nearest double is X's. False near that middle, where the extended rounding
// decides, and for values near zero or beyond doubles' usual range.
bool ReplayXAxis::QuickX(int32_t i, double& x) const {
  const double t = i / 3600.0;
  const double tLow = std::fma(-t, 3600.0, i) / 3600.0;  // i / 3600 - t, nearly exact
  const double s = high_ + t;
  const double b = s - high_;
  const double sLow = (high_ - (s - b)) + (t - b);  // high_ + t - s, exactly
  const double low = sLow + low_ + tLow;
  x = s + low;
  const double rest = (s - x) + low;  // what the sum holds beyond x
  const double magnitude = std::fabs(x);
  if (!(magnitude > 0x1p-900 && magnitude < 0x1p900)) return false;
  uint64_t bits;
  std::memcpy(&bits, &magnitude, sizeof bits);
  const uint64_t exponent = bits & (uint64_t(0x7FF) << 52);
  if (exponent == bits) return false;  // a power of two: the steps below it are finer
  double unit;                         // the power of two of x's leading digit
  std::memcpy(&unit, &exponent, sizeof unit);
  const double halfStep = unit * 0x1p-53;
  // The extended roundings of the quotient and the sum, with room to spare.
  const double margin = (magnitude + std::fabs(t) + std::fabs(high_)) * 0x1p-60;
  return std::fabs(halfStep - std::fabs(rest)) > margin;
}

int32_t ReplayStartHour(plat::TDateTime startTime, int32_t offsetHours) {
  return plat::TruncInt32(HoursOfDay(startTime) + offsetHours);
}

double ReplayX(plat::TDateTime startTime, int32_t startHour, int32_t i) {
  return ReplayXAxis(startTime, startHour).X(i);
}

std::string LineErrorMessage(int32_t lineNo, const std::string& trimmed) {
  return LineErrorMessage(lineNo, trimmed, trimmed.size());
}

std::string LineErrorMessage(int32_t lineNo, const std::string& start, size_t length) {
  return "Error in line " + std::to_string(lineNo) + ": \n\r" + ShownLine(start, length);
}

namespace {

// 10485760 as "10,485,760".
std::string Grouped(size_t n) {
  std::string digits = std::to_string(n), text;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}

// The first `n` bytes, or fewer so that no UTF-8 sequence is cut.
std::string StartOf(const std::string& text, size_t n) {
  n = std::min(n, text.size());
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return text.substr(0, n);
}

}  // namespace

std::string ShownLine(const std::string& line) {
  return ShownLine(line, line.size());
}

std::string ShownLine(const std::string& line, size_t length) {
  const bool cut = length > kShownLineLength;
  std::string shown;
  for (char c : cut ? StartOf(line, kShownLineLength) : line) {
    if (c == '\0')
      shown += "\\0";
    else
      shown += c;
  }
  if (cut) shown += "\u2026 (" + Grouped(length) + " characters)";
  return shown;
}

bool CanBeReplayed(plat::FileKind kind) {
  return kind == plat::FileKind::Regular || kind == plat::FileKind::Missing ||
         kind == plat::FileKind::Directory;
}

std::string NotReplayableMessage(const std::string& fileName, plat::FileKind kind) {
  const char* what = kind == plat::FileKind::Fifo     ? "a FIFO"
                     : kind == plat::FileKind::Device ? "a device"
                                                      : "a special file";
  return fileName + " is " + what + ", not a regular file: only regular files can be replayed";
}

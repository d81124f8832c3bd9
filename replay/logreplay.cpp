#include "replay/logreplay.h"

bool IsHeaderLine(const std::string& t) {
  return t.size() == 19 && t[2] == '.' && t[5] == '.' && t[13] == ':' && t[16] == ':';
}

plat::Extended HoursOfDay(plat::TDateTime time) {
  int h, m, s, ms;
  plat::DecodeTime(time, h, m, s, ms);
  return h + (m * 60000.0L + s * 1000.0L + ms) / 3600000.0L;
}

int32_t ReplayStartHour(plat::TDateTime startTime, int32_t offsetHours) {
  return plat::TruncInt32(HoursOfDay(startTime) + offsetHours);
}

double ReplayX(plat::TDateTime startTime, int32_t startHour, int32_t i) {
  return ReplayXAxis(startTime, startHour).X(i);
}

std::string LineErrorMessage(int32_t lineNo, const std::string& trimmed) {
  return "Error in line " + std::to_string(lineNo) + ": \n\r" + ShownLine(trimmed);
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
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return text.substr(0, n);
}

}  // namespace

std::string ShownLine(const std::string& line) {
  bool cut = line.size() > kShownLineLength;
  std::string shown;
  for (char c : cut ? StartOf(line, kShownLineLength) : line) {
    if (c == '\0')
      shown += "\\0";
    else
      shown += c;
  }
  if (cut) shown += "\u2026 (" + Grouped(line.size()) + " characters)";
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

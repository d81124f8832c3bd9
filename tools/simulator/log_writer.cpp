/*
 * Checks and composes the header's start text, and writes a whole log to a stream: the header
 * first, then lines drawn one by one from the generator.
 */
#include "tools/simulator/log_writer.h"

#include <cctype>

#include "platform/datetime.h"
#include "platform/errors.h"

namespace sim {

namespace {

// The caller must have checked the length, since nothing here stops at the end of the text. On
// false, value holds only the digits before the bad character.
bool DigitsAt(const std::string& text, size_t at, size_t count, int& value) {
  value = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

bool ExistingDate(int year, int month, int day) {
  try {
    plat::EncodeDate(year, month, day);
    return true;
  } catch (const plat::EConvertError&) {
    return false;
  }
}

}  // namespace

bool IsValidStartText(const std::string& text) {
  if (text.size() != 19) return false;
  if (text[2] != '.' || text[5] != '.' || text[10] != ' ' || text[13] != ':' || text[16] != ':')
    return false;
  int day, month, year, hour, minute, second;
  if (!DigitsAt(text, 0, 2, day) || !DigitsAt(text, 3, 2, month) || !DigitsAt(text, 6, 4, year) ||
      !DigitsAt(text, 11, 2, hour) || !DigitsAt(text, 14, 2, minute) ||
      !DigitsAt(text, 17, 2, second))
    return false;
  return year >= 1 && ExistingDate(year, month, day) && hour < 24 && minute < 60 && second < 60;
}

std::string CurrentStartText() {
  // One reading serves both halves, so midnight cannot fall between the date and the time.
  const plat::TDateTime now = plat::Now();
  return plat::DateToStr(now) + " " + plat::TimeToStr(now);
}

bool WriteLog(std::ostream& out, const std::string& header, int64_t lines,
              LineGenerator& generator) {
  out << header << "\r\n";
  for (int64_t i = 0; i < lines && out; ++i) out << generator.Next().text << "\r\n";
  // Flushing first lets a failure in the buffered tail show in the returned state.
  out.flush();
  return static_cast<bool>(out);
}

}  // namespace sim

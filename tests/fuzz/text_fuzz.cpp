// Any text as a date, a time, an integer or a number, and any double as date, time and
// number text. Nothing fails but with the run time's own errors, and what is read and
// written again reads as the same value.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/datetime.h"
#include "platform/errors.h"
#include "platform/numtext.h"
#include "tests/fuzz/fuzzcheck.h"

namespace {

bool Parses(plat::TDateTime (*parse)(const std::string&), const std::string& text,
            plat::TDateTime& value) {
  try {
    value = parse(text);
    return true;
  } catch (const plat::EConvertError&) {
    return false;
  }
}

void ParseText(const std::string& text) {
  int32_t whole;
  if (plat::TryStrToInt(text, whole)) {
    int32_t again;
    FUZZ_CHECK(plat::TryStrToInt(std::to_string(whole), again) && again == whole);
  }
  double real;
  if (plat::TryTextToFloat(text, real)) FUZZ_CHECK(std::isfinite(real));
  plat::TDateTime date, time;
  if (Parses(plat::StrToDate, text, date))
    FUZZ_CHECK(plat::StrToDate(plat::DateToStr(date)) == date);
  if (Parses(plat::StrToTime, text, time)) {
    int h, m, s, ms;
    plat::DecodeTime(time, h, m, s, ms);  // the text keeps whole seconds
    FUZZ_CHECK(plat::StrToTime(plat::TimeToStr(time)) == plat::EncodeTime(h, m, s, 0));
  }
}

void WriteValue(double value, int precision, int digits) {
  plat::FormatGeneral(value, precision);
  plat::FormatFixed(value, precision, digits);
  try {
    plat::DateToStr(value);
    plat::TimeToStr(value);
  } catch (const plat::Exception&) {  // beyond the range of a date
  }
}

}  // namespace

// The whole input is the text, read in either decimal notation; its first bytes also
// make the double that is written.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static plat::FixedClock clock({2024, 3, 15, 14, 3, 27, 0});  // a date without year is this year's
  plat::SetClock(&clock);
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (char separator : {'.', ','}) {
    plat::SetDecimalSeparator(separator);
    ParseText(text);
    double real;
    if (plat::TryTextToFloat(text, real)) WriteValue(real, 15, 3);
    if (size >= sizeof real) {
      std::memcpy(&real, data, sizeof real);
      WriteValue(real, 1 + data[0] % 18, data[1] % 19);
    }
  }
  return 0;
}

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

void ParseText(const std::string& text) {
  int32_t whole;
  if (plat::TryStrToInt(text, whole)) {
    int32_t again;
    FUZZ_CHECK(plat::TryStrToInt(std::to_string(whole), again) && again == whole);
  }
  double real;
  if (plat::TryTextToFloat(text, real)) FUZZ_CHECK(std::isfinite(real));
  try {
    const plat::TDateTime date = plat::StrToDate(text);
    FUZZ_CHECK(plat::StrToDate(plat::DateToStr(date)) == date);
  } catch (const plat::EConvertError&) {
  }
  try {
    const plat::TDateTime time = plat::StrToTime(text);
    FUZZ_CHECK(plat::StrToTime(plat::TimeToStr(time)) == time);
  } catch (const plat::EConvertError&) {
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

// Number text: the run time's integer and floating-point conversions. The decimal
// separator is the user's, read from the system once at start; tests choose their own.
#pragma once

#include <cstdint>
#include <string>

namespace plat {

char DecimalSeparator();
void SetDecimalSeparator(char separator);
// The separator of the user's regional settings (LC_NUMERIC of the environment; the
// user's locale on Windows).
char SystemDecimalSeparator();

// The figures of the program's own outputs (the tool's tables, the web page, MQTT):
// exactly `decimals` decimals and a "." whatever the locale, the decimal nearest to the
// stored binary value (an exact half to the even neighbour).
std::string FixedDecimals(double value, int decimals);
// The shortest text that reads back as the same double, with ".".
std::string ExactNumber(double value);

// The window's fixed-point text: rounded to `precision` significant digits and `digits` decimals,
// whichever is coarser, then written with exactly `digits` decimals. A value with more
// integer digits than `precision` is written in the general form instead. Rounding here
// and in the general form is to the nearest, an exact half of the stored binary value
// away from zero (0.125 with 2 decimals is 0.13, -0.5 with none is -1).
std::string FormatFixed(double value, int precision, int digits);
// General text: up to `precision` significant digits, trailing zeros dropped, scientific
// form beyond `precision` integer digits or when the first digit, after rounding, lies
// below the fourth decimal (0.0001 is written plainly, 0.00001 as 1E-5).
std::string FormatGeneral(double value, int precision = 15);

// Decimal text in the current notation: blanks around it, a sign, digits with at most
// one separator, an optional exponent. Anything else fails.
bool TryTextToFloat(const std::string& text, double& value);
double StrToFloat(const std::string& text);  // EConvertError

// Integer text: leading blanks, an optional sign, decimal digits or hexadecimal after
// "$" or "0x". Anything else, or a value beyond 32 bits, fails.
bool TryStrToInt(const std::string& text, int32_t& value);
int32_t StrToInt(const std::string& text);  // EConvertError "'%s' ist kein gültiger Integerwert"

// Removes every character with a code of 32 or less at both ends.
std::string Trim(const std::string& text);

}  // namespace plat

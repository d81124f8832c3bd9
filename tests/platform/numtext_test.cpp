/*
 * Checks the conversion of numbers to text and back. FormatFixed, FormatGeneral and the float
 * readers follow the decimal separator, a setting for the whole process that the fixture restores
 * to a point, while FixedDecimals and ExactNumber ignore it. The two groups also treat exact
 * halves differently, so the tables hold the same values for both. Readers come in a form that
 * returns false and one that throws an EConvertError with a German message.
 */
#include "platform/numtext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>

#include "platform/errors.h"

namespace {

class NumberText : public ::testing::Test {
 protected:
  void TearDown() override { plat::SetDecimalSeparator('.'); }
};

// Text with "," in place of ".".
std::string WithComma(std::string text) {
  for (auto& ch : text)
    if (ch == '.') ch = ',';
  return text;
}

struct FixedCase {
  double value;
  int precision, digits;
  const char* point;  // with "." as separator; the same text with "," is checked too
};

// Precision counts significant digits and digits counts decimals; whichever ends further left
// decides the one rounding, and zeros fill the rest. 12345.6789 with 7 and 3 becomes 12345.68 and
// is written 12345.680. Rounding twice would show at 49.9995: seven digits give 49.99950, and
// three decimals from that give 50.000 instead of 49.999.
TEST_F(NumberText, FixedFormRoundsOnceAtTheCoarserOfDigitsAndPrecision) {
  const FixedCase cases[] = {
      {50.0250125, 7, 3, "50.025"},
      {0.1075, 8, 4, "0.1075"},
      {12345.6789, 7, 3, "12345.680"},  // 7 significant digits, then zeros
      {123.456789, 4, 3, "123.500"},
      {49.9995, 7, 3, "49.999"},  // stored just below the half: no double rounding
      {0.9996, 7, 3, "1.000"},
      {-49.98, 7, 3, "-49.980"},
      {-0.9996, 7, 3, "-1.000"},
      {-0.0004, 7, 3, "0.000"},  // rounds to zero: no minus sign
      {0.0004, 7, 3, "0.000"},
      {-0.0, 7, 3, "0.000"},
      {2.5e-10, 8, 4, "0.0000"},
      {-2.9425, 8, 4, "-2.9425"},
      {50, 7, 3, "50.000"},
      {7, 7, 0, "7"},
  };
  for (const auto& c : cases) {
    plat::SetDecimalSeparator('.');
    EXPECT_EQ(plat::FormatFixed(c.value, c.precision, c.digits), c.point) << c.value;
    plat::SetDecimalSeparator(',');
    EXPECT_EQ(plat::FormatFixed(c.value, c.precision, c.digits), WithComma(c.point)) << c.value;
  }
}

// A half here means that the stored binary value is exactly one: 39.0625 is and goes up to 39.063,
// whereas 0.15 is stored slightly lower and gives 0.1. The precision can set the place too, as in
// 1234.125 with six digits, which becomes 1234.13 and then 1234.130.
TEST_F(NumberText, AnExactHalfRoundsAwayFromZeroInBothForms) {
  // The nearest double below the half, which must still round down although it differs from
  // 39.0625 only in its last bit.
  const double belowHalf = std::nextafter(39.0625, 0.0);
  const struct {
    double value;
    int precision, digits;  // digits < 0: the general form with `precision` digits
    const char* point;
  } cases[] = {
      {39.0625, 7, 3, "39.063"},  // the frequency of the period 25600
      {976.5625, 7, 3, "976.563"},
      {50.03125, 8, 4, "50.0313"},
      {0.125, 7, 2, "0.13"},
      {2.5, 7, 0, "3"},
      {-0.5, 7, 0, "-1"},
      {-39.0625, 7, 3, "-39.063"},
      {1234.125, 6, 3, "1234.130"},  // the half lies at the sixth significant digit
      {8.5, 1, 0, "9"},
      {belowHalf, 7, 3, "39.062"},  // only the exact half changes
      {0.15, 7, 1, "0.1"},          // stored below the half
      {0.375, 7, 2, "0.38"},        // halves that were odd already
      {9.5, 7, 0, "10"},
      {839464166427872.5, 15, -1, "839464166427873"},
      {1283444103438713.25, 17, -1, "1283444103438713.3"},  // the next double is .5
      {1283444103438713.25, 17, 1, "1283444103438713.3"},
      {0.5, 15, -1, "0.5"},
      {125, 2, -1, "1.3E2"},  // a half among the integer digits
      {-1.25, 2, -1, "-1.3"},
      {0.35, 1, -1, "0.3"},
      {2.5e-5, 1, -1, "3E-5"},  // stored above the half
      {1.0 / 3, 15, -1, "0.333333333333333"},
  };
  for (const auto& c : cases) {
    for (char sep : {'.', ','}) {
      plat::SetDecimalSeparator(sep);
      std::string text = c.digits < 0 ? plat::FormatGeneral(c.value, c.precision)
                                      : plat::FormatFixed(c.value, c.precision, c.digits);
      EXPECT_EQ(text, sep == '.' ? c.point : WithComma(c.point)) << c.point;
    }
  }
}

// Adds one step at a time instead of multiplying, so that the rounding error of the single
// additions builds up in the sum as it would in a counting loop.
double Accumulate(double start, double step, int times) {
  double v = start;
  for (int i = 0; i < times; ++i) v += step;
  return v;
}

// The outputs' figures: "." always, and the decimal nearest to the stored value, so that
// an exact half goes to the even neighbour where the window's text rounds it away.
TEST_F(NumberText, FiguresOfTheOutputsIgnoreTheSeparatorAndKeepExactHalvesEven) {
  const struct {
    double value;
    int decimals;
    const char* text;
  } cases[] = {
      {1e6 / 20005, 3, "49.988"},
      {50, 6, "50.000000"},
      {0.125, 2, "0.12"},  // an exact half: to the even digit
      {0.375, 2, "0.38"},
      {-0.125, 2, "-0.12"},
      {-0.0004, 3, "-0.000"},  // the sign stays, as the tool has always printed it
      {-161.0, 1, "-161.0"},
      {2.5, 0, "2"},
      {1e20, 2, "100000000000000000000.00"},
  };
  for (const char separator : {'.', ','}) {
    plat::SetDecimalSeparator(separator);
    // The same 0.125 with two decimals that FormatFixed writes as 0.13 is 0.12 here, and -0.0004
    // keeps the minus that FormatFixed drops.
    for (const auto& c : cases)
      EXPECT_EQ(plat::FixedDecimals(c.value, c.decimals), c.text) << c.value;
    // Sixteen digits, one more than FormatGeneral gives by default, so the text keeps what the
    // window's form rounds away.
    EXPECT_EQ(plat::ExactNumber(1e6 / 20005), "49.98750312421895");
    EXPECT_EQ(plat::ExactNumber(50), "50");
  }
}

// The plain form serves from 0.0001 up to fifteen integer digits, and outside that range an
// exponent is written without a plus sign or leading zeros. The choice is made after rounding:
// 0.00009999999999999999 becomes 0.0001 at fifteen digits and so stays plain.
TEST_F(NumberText, GeneralFormHasFifteenDigitsWithoutTrailingZeros) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {49.5, "49.5"},
      {50.0, "50"},
      {Accumulate(49.5, 0.1, 1), "49.6"},
      {Accumulate(49.5, 0.1, 9), "50.4"},  // off by some 1e-14 after nine additions
      {0.1 + 0.2, "0.3"},
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3, "0.666666666666667"},
      {-49.5, "-49.5"},
      {100, "100"},
      {0, "0"},
      {-0.0, "0"},
      {0.0001, "0.0001"},
      {0.000123, "0.000123"},
      {0.00009999999999999999, "0.0001"},  // rounds up into the plain form
      {0.00001, "1E-5"},
      {0.00005, "5E-5"},
      {1e-6, "1E-6"},
      {-1.5e-7, "-1.5E-7"},
      {123456789012345, "123456789012345"},
      {1234567890123456, "1.23456789012346E15"},
      {1e20, "1E20"},
  };
  for (const auto& c : cases) EXPECT_EQ(plat::FormatGeneral(c.value), c.text) << c.text;
  // The comma replaces the point in the exponent form as well, and a whole number shows no
  // separator.
  plat::SetDecimalSeparator(',');
  EXPECT_EQ(plat::FormatGeneral(49.5), "49,5");
  EXPECT_EQ(plat::FormatGeneral(50.0), "50");
  EXPECT_EQ(plat::FormatGeneral(-1.5e-7), "-1,5E-7");
}

// The other separator is refused, not skipped or read as a thousands mark. Blanks around the
// number are allowed but not inside it, and 1e400 is refused because it exceeds the range of a
// double.
TEST_F(NumberText, ReadsFloatsOnlyInTheCurrentNotation) {
  const struct {
    const char* text;
    char separator;
    std::optional<double> value;
  } cases[] = {
      {"49.8", '.', 49.8},
      {"49,8", ',', 49.8},
      {"49,8", '.', std::nullopt},
      {"49.8", ',', std::nullopt},
      {" 1.5 ", '.', 1.5},
      {"-2", '.', -2.0},
      {"+3", '.', 3.0},
      {"1e3", '.', 1000.0},
      {"1E-2", '.', 0.01},
      {".5", '.', 0.5},
      {"5.", '.', 5.0},
      {"", '.', std::nullopt},
      {" ", '.', std::nullopt},
      {"1.2.3", '.', std::nullopt},
      {"1e", '.', std::nullopt},
      {"abc", '.', std::nullopt},
      {".", '.', std::nullopt},
      {"1 5", '.', std::nullopt},
      {"1e400", '.', std::nullopt},
      {"0x10", '.', std::nullopt},
  };
  for (const auto& c : cases) {
    plat::SetDecimalSeparator(c.separator);
    double v = -99;
    bool ok = plat::TryTextToFloat(c.text, v);
    EXPECT_EQ(ok, c.value.has_value()) << "'" << c.text << "' with " << c.separator;
    // Both conditions are needed because an empty optional must not be read; a disagreement
    // between them has already been reported above.
    if (ok && c.value) {
      EXPECT_EQ(v, *c.value) << c.text;
    }
  }
  plat::SetDecimalSeparator('.');
  try {
    plat::StrToFloat("49,8");
    ADD_FAILURE() << "no error";
  } catch (const plat::EConvertError& e) {
    EXPECT_STREQ(e.what(), "'49,8' ist kein gültiger Gleitkommawert");
  }
}

// Decimal text must fit a signed 32-bit integer, while hexadecimal text may fill all 32 bits:
// $FFFFFFFF is -1, but 2147483648 is refused. Leading blanks are accepted and trailing ones are
// not, unlike in the float reader.
TEST_F(NumberText, IntegerTextIsDecimalOrHexadecimal) {
  const struct {
    const char* text;
    std::optional<int32_t> value;
  } cases[] = {
      {"00500", 500},
      {"-1", -1},
      {" 7", 7},
      {"+5", 5},
      {"20000", 20000},
      {"$10", 16},
      {"0x10", 16},
      {"0X1f", 31},
      {"$FFFFFFFF", -1},
      {"-$10", -16},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"2147483648", std::nullopt},
      {"99999999999", std::nullopt},
      {"12a45", std::nullopt},
      {"7 ", std::nullopt},
      {"", std::nullopt},
      {" ", std::nullopt},
      {"-", std::nullopt},
      {"$", std::nullopt},
      {"0x", std::nullopt},
      {"$1G", std::nullopt},
      {"1.5", std::nullopt},
  };
  for (const auto& c : cases) {
    // The start value occurs in no row, so a reader that reports success without storing a result
    // is noticed.
    int32_t v = -99;
    bool ok = plat::TryStrToInt(c.text, v);
    EXPECT_EQ(ok, c.value.has_value()) << "'" << c.text << "'";
    if (ok && c.value) {
      EXPECT_EQ(v, *c.value) << c.text;
    }
  }
  EXPECT_EQ(plat::StrToInt("00500"), 500);
  try {
    plat::StrToInt("12a45");
    ADD_FAILURE() << "no error";
  } catch (const plat::EConvertError& e) {
    EXPECT_STREQ(e.what(), "'12a45' ist kein gültiger Integerwert");
  }
}

TEST_F(NumberText, TrimRemovesControlCodesAndBlanksAtBothEnds) {
  EXPECT_EQ(plat::Trim("\t\r\n 20000 \x01\x1f\x20"), "20000");
  EXPECT_EQ(plat::Trim(" a b "), "a b");
  EXPECT_EQ(plat::Trim("\r\n\t "), "");
  EXPECT_EQ(plat::Trim(""), "");
  // The code 0xE4 is -28 where char is signed, so comparing it with 32 as a plain char would cut
  // the letter off.
  EXPECT_EQ(plat::Trim("\xe4\x7f"), "\xe4\x7f");  // codes above 32 stay, 8-bit ones too
}

}  // namespace

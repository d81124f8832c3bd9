/*
 * Checks that calendar values, their German texts and TDateTime convert into one another, and that
 * the clock can be replaced. A TDateTime is a floating-point count of days from 30.12.1899, with
 * the time of day as its fraction. Tables of values go through the encoding, decoding and text
 * functions, and refused texts must also give the exact EConvertError message. The later tests
 * install a FixedClock with SetClock and compare what the reading functions return. Clock and
 * decimal separator are settings shared by the whole process, so fixtures put them back after a
 * test, and an installed clock must live as long as it is read.
 */
#include "platform/datetime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>

#include "platform/errors.h"
#include "platform/numtext.h"
#include "platform/sysinfo.h"

using plat::TDateTime;

namespace {

// Rounding goes to the millisecond first, and the text then cuts the milliseconds off. A value
// just below 13/24 therefore shows 13:00:00 and not 12:59:59, while 23:59:59.999 stays at 23:59:59
// and does not run into the next day. Days 60 and 61 lie side by side as 28 February and 1 March,
// because 1900 was no leap year.
TEST(DateText, WritesDayMonthYearAndHoursMinutesSeconds) {
  const TDateTime start = plat::EncodeDate(2024, 3, 15) + plat::EncodeTime(14, 3, 27, 0);
  const struct {
    TDateTime value;
    const char *date, *time;
  } cases[] = {
      {start, "15.03.2024", "14:03:27"},
      {plat::EncodeDate(2024, 3, 5) + plat::EncodeTime(7, 4, 9, 0), "05.03.2024", "07:04:09"},
      {std::nextafter(13.0 / 24, 0.0), "30.12.1899", "13:00:00"},  // just below 13/24
      {45366 + 13.0 / 24, "15.03.2024", "13:00:00"},
      {plat::EncodeTime(23, 59, 59, 999), "30.12.1899", "23:59:59"},
      {0, "30.12.1899", "00:00:00"},
      {1, "31.12.1899", "00:00:00"},
      {60, "28.02.1900", "00:00:00"},
      {61, "01.03.1900", "00:00:00"},
      {plat::EncodeDate(2000, 2, 29), "29.02.2000", "00:00:00"},
      {plat::EncodeDate(9999, 12, 31), "31.12.9999", "00:00:00"},
      {plat::EncodeDate(1, 1, 1), "01.01.0001", "00:00:00"},
      {-0.5, "30.12.1899", "12:00:00"},  // before the epoch the fraction is still the time
      {-1.25, "29.12.1899", "06:00:00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(plat::DateToStr(c.value), c.date) << c.value;
    EXPECT_EQ(plat::TimeToStr(c.value), c.time) << c.value;
  }
  // Pins the day count to a literal. The table compares texts, so this shows that the encoded date
  // is a whole number of days without a fraction.
  EXPECT_EQ(plat::EncodeDate(2024, 3, 15), 45366);
}

// The refused values lie just past a limit: 29 February in a common year, month 13, year 0, hour
// 24, minute 60, millisecond 1000. They must throw instead of carrying over, so 12:60 does not
// become 13:00.
TEST(DateText, EncodingRejectsWhatNoDayOrClockShows) {
  EXPECT_THROW(plat::EncodeDate(2023, 2, 29), plat::EConvertError);
  EXPECT_THROW(plat::EncodeDate(2024, 13, 1), plat::EConvertError);
  EXPECT_THROW(plat::EncodeDate(0, 1, 1), plat::EConvertError);
  EXPECT_THROW(plat::EncodeTime(24, 0, 0, 0), plat::EConvertError);
  EXPECT_THROW(plat::EncodeTime(12, 60, 0, 0), plat::EConvertError);
  EXPECT_THROW(plat::EncodeTime(12, 0, 0, 1000), plat::EConvertError);
  EXPECT_THROW(plat::EncodeTime(-1, 0, 0, 0), plat::EConvertError);
}

// Counts the days independently of the encoder: expected grows by one for an accepted day and
// stands still for a refused one. If 29.02.1900 were accepted, or 29.02.2000 refused, the next
// comparison would be off by one. The range holds both kinds of century year, 2000 with a leap day
// and 1900 and 2100 without.
TEST(DateText, EveryDayDecodesToTheDateItWasMadeOf) {
  TDateTime expected = plat::EncodeDate(1900, 1, 1);
  for (int y = 1900; y <= 2100; ++y)
    for (int m = 1; m <= 12; ++m)
      for (int d = 1; d <= 31; ++d) {
        TDateTime v;
        try {
          v = plat::EncodeDate(y, m, d);
        } catch (const plat::EConvertError&) {
          continue;  // no such day
        }
        ASSERT_EQ(v, expected) << d << "." << m << "." << y;
        int yy, mm, dd;
        // Adding 0.75 puts the moment at 18:00, and the decoded date must not change. Year, month
        // and day are then compared as one number, 15.03.2024 being 20240315.
        plat::DecodeDate(v + 0.75, yy, mm, dd);
        ASSERT_EQ(yy * 10000 + mm * 100 + dd, y * 10000 + m * 100 + d);
        expected += 1;
      }
}

// The first day has the number -693593. Half a day less is -693593.5, whose whole part is still
// that day and whose fraction, taken without its sign, is 12:00. A full day less has no date and
// gives zeros, yet the time is still read: the .2 of -696308.2 is 4.8 hours, or 04:48.
TEST(DateText, BeforeTheFirstDayTheDateIsAllZeros) {
  const TDateTime firstDay = plat::EncodeDate(1, 1, 1);
  const struct {
    TDateTime value;
    const char *date, *time;
  } cases[] = {
      {firstDay, "01.01.0001", "00:00:00"},
      {firstDay - 0.5, "01.01.0001", "12:00:00"},  // the whole part still counts the day
      {firstDay - 1, "00.00.0000", "00:00:00"},
      {-693594.0, "00.00.0000", "00:00:00"},
      {-696308.2, "00.00.0000", "04:48:00"},
      {-1e9, "00.00.0000", "00:00:00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(plat::DateToStr(c.value), c.date) << c.value;
    EXPECT_EQ(plat::TimeToStr(c.value), c.time) << c.value;
  }
  // Starting from -1 shows that DecodeDate really writes the zeros; variables left untouched would
  // give -10101.
  int y = -1, m = -1, d = -1;
  plat::DecodeDate(firstDay - 1, y, m, d);
  EXPECT_EQ(y * 10000 + m * 100 + d, 0);
}

// Date and time texts are read relative to the clock and the decimal separator.
class TextToDateTime : public ::testing::Test {
 protected:
  // The clock is handed over by address and belongs to the fixture, so TearDown must take it out
  // before the fixture object goes away.
  void SetUp() override { plat::SetClock(&clock_); }
  void TearDown() override {
    plat::SetClock(nullptr);
    plat::SetDecimalSeparator('.');
  }
  // Catches the conversion error here so that a refused text is reported by name and the remaining
  // rows of the table still run.
  void ExpectDate(const char* text, int y, int m, int d) {
    try {
      EXPECT_EQ(plat::StrToDate(text), plat::EncodeDate(y, m, d)) << "'" << text << "'";
    } catch (const plat::EConvertError& e) {
      ADD_FAILURE() << "'" << text << "': " << e.what();
    }
  }
  // Passes when convert throws an EConvertError whose message is the quoted text followed by the
  // given words, as in '24/12/2023' ist kein gültiges Datum. The text appears as it was given,
  // blanks included.
  template <typename Convert>
  void ExpectRejected(Convert convert, const char* text, const char* message) {
    try {
      convert(text);
      ADD_FAILURE() << "accepted '" << text << "'";
    } catch (const plat::EConvertError& e) {
      EXPECT_EQ(e.Message(), std::string("'") + text + "' " + message);
    }
  }
  // Supplies the year for texts without one and the centre for short years; tests that need
  // another year call Set on it.
  plat::FixedClock clock_{{2026, 6, 15, 10, 0, 0, 0}};
};

// Blanks may stand around the numbers, leading zeros do not count as extra digits, and one
// separator may follow the year. So 24.12.02024 is the year 2024 although five digits are written.
TEST_F(TextToDateTime, DatesWithBlanksLeadingZerosAndAClosingSeparator) {
  const struct {
    const char* text;
    int y, m, d;
  } cases[] = {
      {"05.03.2024", 2024, 3, 5},     {"1.2.2024", 2024, 2, 1},
      {" 05.03.2024 ", 2024, 3, 5},   {"29.02.2024", 2024, 2, 29},
      {"24. 12. 2023", 2023, 12, 24}, {"24 .12 .2023", 2023, 12, 24},
      {"024.012.2023", 2023, 12, 24}, {"24.12.02024", 2024, 12, 24},
      {"24.12.2023.", 2023, 12, 24},  {"24.12.2023 .", 2023, 12, 24},
      {"05.03.2024.", 2024, 3, 5},    {"31.12.9999", 9999, 12, 31},
      {"1.1.0001", 1, 1, 1},
  };
  for (const auto& c : cases) ExpectDate(c.text, c.y, c.m, c.d);
}

// Years of one or two digits fall between the clock's year minus 50 and plus 49. For 2026 that is
// 1976 to 2075, so 75 gives 2075 and 76 gives 1976; for 2099 the window reaches into the next
// century and 48 gives 2148. Three or more digits are taken literally, zeros included: 023 is the
// year 23.
TEST_F(TextToDateTime, ShortYearsLieInTheHundredYearsFromFiftyBeforeTheCurrentOne) {
  const struct {
    int clockYear;
    const char* text;
    int y, m, d;
  } cases[] = {
      {2026, "24.12", 2026, 12, 24},    {2026, " 1 . 2 ", 2026, 2, 1},
      {2026, "24.12.23", 2023, 12, 24}, {2026, "24.12.49", 2049, 12, 24},
      {2026, "24.12.75", 2075, 12, 24}, {2026, "24.12.76", 1976, 12, 24},
      {2026, "24.12.99", 1999, 12, 24}, {2026, "24.12.0", 2000, 12, 24},
      {2026, "24.12.00", 2000, 12, 24}, {2026, "1.1.1", 2001, 1, 1},
      {2026, "24.12.123", 123, 12, 24}, {2026, "24.12.023", 23, 12, 24},
      {2026, "24.12.0023", 23, 12, 24}, {2000, "24.12.49", 2049, 12, 24},
      {2000, "24.12.50", 1950, 12, 24}, {2000, "24.12", 2000, 12, 24},
      {2099, "1.1.48", 2148, 1, 1},     {2099, "1.1.49", 2049, 1, 1},
      {2024, "29.02", 2024, 2, 29},
  };
  for (const auto& c : cases) {
    clock_.Set({c.clockYear, 6, 15, 10, 0, 0, 0});
    ExpectDate(c.text, c.y, c.m, c.d);
  }
}

// Near misses of the accepted forms: a second closing separator, a blank inside a number, a sign,
// a tab in place of a blank. Year 000 is refused because three digits are literal and there is no
// year 0, whereas 00 means 2000. The eleven-digit year checks that a number too large for 32 bits
// is refused and does not wrap round.
TEST_F(TextToDateTime, OtherDateTextsAreNoDate) {
  auto date = [](const char* t) { return plat::StrToDate(t); };
  for (const char* bad : {"24/12/2023",  "24-12-2023",   "",
                          " ",           "24",           "24.",
                          "24.12.",      "24.12.2023..", ".24.12.2023",
                          "32.01.2024",  "29.02.2023",   "xx.yy.zzzz",
                          "00.01.2024",  "01.13.2024",   "01.01.0000",
                          "01.01.000",   "1..2024",      "05.03.2024 14:03:27",
                          "123.01.2024", "2 4.12.2023",  "24.12.2023x",
                          "+1.1.2024",   "1.1.10000",    "24.12.99999999999",
                          "\t24.12.2023"}) {
    ExpectRejected(date, bad, "ist kein gültiges Datum");
  }
  // A missing year is filled in before the day is checked: 29.02 is a date while the clock shows
  // 2024 and none in 2023.
  clock_.Set({2023, 6, 15, 10, 0, 0, 0});
  ExpectRejected(date, "29.02", "ist kein gültiges Datum");
}

// The digits after the separator are a decimal fraction of a second, so 5 means 500 ms and 007
// means 7 ms; further digits are cut, not rounded, and .9999 gives 999. A marker may stand before
// or after the time in either case of letters. With one, hour 12 counts as 0: 12:30 AM is 00:30,
// and 12:30 PM stays 12:30.
TEST_F(TextToDateTime, TimesWithBlanksLeadingZerosFractionsAndMarkers) {
  const struct {
    const char* text;
    char separator;
    int h, m, s, ms;
  } cases[] = {
      {"12:30:00", '.', 12, 30, 0, 0},
      {"8:05", '.', 8, 5, 0, 0},
      {" 23:59:59 ", '.', 23, 59, 59, 0},
      {"00:00:00", '.', 0, 0, 0, 0},
      {"8", '.', 8, 0, 0, 0},
      {" 23 ", '.', 23, 0, 0, 0},
      {"12: 30", '.', 12, 30, 0, 0},
      {"12 :30", '.', 12, 30, 0, 0},
      {"12 : 30 : 15", '.', 12, 30, 15, 0},
      {"012:30:00", '.', 12, 30, 0, 0},
      {"12:030:00", '.', 12, 30, 0, 0},
      {"12:30:0059", '.', 12, 30, 59, 0},
      {"12:30:00.5", '.', 12, 30, 0, 500},
      {"12:30:00,5", ',', 12, 30, 0, 500},
      {"12:30:01.25", '.', 12, 30, 1, 250},
      {"12:30:01,007", ',', 12, 30, 1, 7},
      {"12:30:01.9999", '.', 12, 30, 1, 999},
      {"12:30 PM", '.', 12, 30, 0, 0},
      {"12:30 AM", '.', 0, 30, 0, 0},
      {"1:30 pm", '.', 13, 30, 0, 0},
      {"am 1:30", '.', 1, 30, 0, 0},
      {"Pm 11:59:59", ',', 23, 59, 59, 0},
      {"11:59:59,5pM", ',', 11 + 12, 59, 59, 500},
      {"8 aM", '.', 8, 0, 0, 0},
  };
  for (const auto& c : cases) {
    plat::SetDecimalSeparator(c.separator);
    try {
      EXPECT_EQ(plat::StrToTime(c.text), plat::EncodeTime(c.h, c.m, c.s, c.ms)) << c.text;
    } catch (const plat::EConvertError& e) {
      ADD_FAILURE() << "'" << c.text << "' with " << c.separator << ": " << e.what();
    }
  }
  plat::SetDecimalSeparator('.');
  EXPECT_EQ(plat::TimeToStr(plat::StrToTime("14:03:27")), "14:03:27");
}

// A fraction needs seconds before it and at least one digit after the separator, which must be the
// current one. With a marker the hour runs from 1 to 12, so both 0:30 AM and 13:00 PM are refused.
TEST_F(TextToDateTime, OtherTimeTextsAreNoTimeOfDay) {
  auto time = [](const char* t) { return plat::StrToTime(t); };
  const struct {
    const char* text;
    char separator;
  } cases[] = {
      {"24:00:00", '.'},
      {"12:60:00", '.'},
      {"12:30:60", '.'},
      {"ab:cd:ef", '.'},
      {"", '.'},
      {" ", '.'},
      {"12:", '.'},
      {"1:2:3:4", '.'},
      {"123:00", '.'},
      {"12.30.00", '.'},
      {"12.30.00", ','},
      {"-1:00", '.'},
      {"12:30:00,5", '.'},
      {"12:30:00.5", ','},
      {"12:30.5", '.'},
      {"12:30:00.", '.'},
      {"0:30 AM", '.'},
      {"13:00 PM", '.'},
      {"am 1:30 pm", '.'},
      {"12:30 XM", '.'},
      {"12:30 AMX", '.'},
      {"12:30 A M", '.'},
      {"AM", '.'},
      {"1 2:30", '.'},
      {"99999999999", '.'},
      {"12:30:00 14:00", '.'},
  };
  for (const auto& c : cases) {
    plat::SetDecimalSeparator(c.separator);
    ExpectRejected(time, c.text, "ist keine gültige Uhrzeit");
  }
}

// Tests here install clocks that are local variables, so the pointer is cleared after a test
// before another one reads the time.
class ClockSeam : public ::testing::Test {
 protected:
  void TearDown() override { plat::SetClock(nullptr); }
};

// Now must equal Date plus Time exactly, since the three come from one fixed moment. The 250 ms
// are part of the value but do not show in the text.
TEST_F(ClockSeam, FixedClockGivesItsMomentToNowDateAndTime) {
  plat::FixedClock clock({2024, 3, 15, 14, 3, 27, 250});
  plat::SetClock(&clock);
  const TDateTime day = plat::EncodeDate(2024, 3, 15);
  EXPECT_EQ(plat::Date(), day);
  EXPECT_EQ(plat::Time(), plat::EncodeTime(14, 3, 27, 250));
  EXPECT_EQ(plat::Now(), day + plat::EncodeTime(14, 3, 27, 250));
  EXPECT_EQ(plat::TimeToStr(plat::Time()), "14:03:27");
  // Crossing midnight between two readings.
  clock.Set({2024, 3, 15, 23, 59, 59, 999});
  // One millisecond before midnight still belongs to the old day; rounding to seconds here would
  // already give the 16th.
  EXPECT_EQ(plat::DateToStr(plat::Now()), "15.03.2024");
  clock.Set({2024, 3, 16, 0, 0, 0, 0});
  EXPECT_EQ(plat::DateToStr(plat::Date()), "16.03.2024");
  EXPECT_EQ(plat::TimeToStr(plat::Time()), "00:00:00");
}

TEST_F(ClockSeam, WithoutAFixedClockTheSystemsLocalClockCounts) {
  plat::FixedClock clock({1999, 1, 1, 0, 0, 0, 0});
  plat::SetClock(&clock);
  // Taking the 1999 clock out must bring the system's clock back; if it stayed in use, the date
  // below would be decades off.
  plat::SetClock(nullptr);
  // Read before plat::Date(), so a midnight in between can make the date one day later but not
  // earlier.
  std::time_t now = std::time(nullptr);
  const std::tm tm = *std::localtime(&now);  // this test alone uses the C library's buffer
  TDateTime today = plat::EncodeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  TDateTime date = plat::Date();
  EXPECT_TRUE(date == today || date == today + 1) << plat::DateToStr(date);  // midnight
}

// Time passing moves both clocks; a step moves the wall clock alone. The wall clock goes
// over midnight, the end of a month and of a leap year's February.
TEST_F(ClockSeam, FixedClockKeepsAMonotonicClockBeside) {
  plat::FixedClock clock({2024, 2, 28, 23, 59, 59, 500});
  clock.SetUtcOffset(60);
  plat::SetClock(&clock);
  const plat::ClockReading start = plat::ReadClock();
  // From 28.02. 23:59:59.500 a day leads to the 29th at the same time, and 600 ms more to 01.03.
  // 00:00:00.100. The time fields packed into one number then give 100.
  clock.Advance(86400000 + 600);  // a day and 0.6 s
  plat::ClockReading r = plat::ReadClock();
  EXPECT_EQ(r.local.year * 10000 + r.local.month * 100 + r.local.day, 20240301);
  EXPECT_EQ(
      r.local.hour * 10000000 + r.local.minute * 100000 + r.local.second * 1000 + r.local.msec,
      100);
  EXPECT_EQ(r.monotonicMs - start.monotonicMs, 86400600);
  EXPECT_EQ(plat::UtcMsOf(r) - plat::UtcMsOf(start), 86400600);
  EXPECT_EQ(r.utcOffsetMinutes, 60);
  clock.StepBy(-7200000);  // two hours back, the monotonic clock goes on
  plat::ClockReading stepped = plat::ReadClock();
  EXPECT_EQ(stepped.local.day, 29);
  EXPECT_EQ(stepped.local.hour, 22);
  EXPECT_EQ(stepped.monotonicMs, r.monotonicMs);
  // Set counts as time passing, so the monotonic clock moves by the distance from the stepped
  // time: 22:00:00.100 to 00:00:01.100 is two hours and a second, 7201000 ms.
  clock.Set({2024, 3, 1, 0, 0, 1, 100});  // time passes to here
  EXPECT_EQ(plat::ReadClock().monotonicMs - stepped.monotonicMs, 7201000);
  // Step puts the wall clock two months back, and the monotonic difference must stay at 7201000.
  clock.Step({2024, 1, 1, 0, 0, 0, 0});
  EXPECT_EQ(plat::ReadClock().monotonicMs - stepped.monotonicMs, 7201000);
  // 1 January 1970 00:00 at +01:00 is an hour before the epoch.
  EXPECT_EQ(plat::UtcMsOf({{1970, 1, 1, 0, 0, 0, 0}, 60, 0}), -3600000);
}

// No fixed clock is installed, so these are real readings. Two seconds of tolerance cover the time
// between the calls and the cut to whole seconds.
TEST_F(ClockSeam, TheSystemsClocksReadTogether) {
  const plat::ClockReading a = plat::ReadClock();
  const plat::ClockReading b = plat::ReadClock();
  EXPECT_GE(b.monotonicMs, a.monotonicMs);
  const long long utc = std::time(nullptr);
  EXPECT_LE(std::llabs(plat::UtcMsOf(b) / 1000 - utc), 2) << "the offset applied is the zone's";
  EXPECT_EQ(a.utcOffsetMinutes, plat::UtcOffsetMinutesAt(plat::UtcMsOf(a) / 1000));
}

// Linux tells whether its clock is synchronised; Windows keeps no such word for programs.
TEST(ClockSyncState, TheSystemSaysWhereItCan) {
#ifdef _WIN32
  EXPECT_EQ(plat::SystemClockSync(), plat::ClockSync::Unknown);
#else
  // Asks for a definite answer but not for which one, because that depends on the machine running
  // the test.
  EXPECT_NE(plat::SystemClockSync(), plat::ClockSync::Unknown);
#endif
}

}  // namespace

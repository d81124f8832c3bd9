#include "platform/datetime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>

#include "platform/errors.h"

using plat::TDateTime;

namespace {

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
  EXPECT_EQ(plat::EncodeDate(2024, 3, 15), 45366);
}

TEST(DateText, EncodingRejectsWhatNoDayOrClockShows) {
  EXPECT_THROW(plat::EncodeDate(2023, 2, 29), plat::EConvertError);
  EXPECT_THROW(plat::EncodeDate(2024, 13, 1), plat::EConvertError);
  EXPECT_THROW(plat::EncodeDate(0, 1, 1), plat::EConvertError);
  EXPECT_THROW(plat::EncodeTime(24, 0, 0, 0), plat::EConvertError);
  EXPECT_THROW(plat::EncodeTime(12, 60, 0, 0), plat::EConvertError);
  EXPECT_THROW(plat::EncodeTime(12, 0, 0, 1000), plat::EConvertError);
  EXPECT_THROW(plat::EncodeTime(-1, 0, 0, 0), plat::EConvertError);
}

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
        plat::DecodeDate(v + 0.75, yy, mm, dd);
        ASSERT_EQ(yy * 10000 + mm * 100 + dd, y * 10000 + m * 100 + d);
        expected += 1;
      }
}

TEST(DateText, ParsesDatesOfTheDayMonthYearForm) {
  EXPECT_EQ(plat::StrToDate("05.03.2024"), plat::EncodeDate(2024, 3, 5));
  EXPECT_EQ(plat::StrToDate("1.2.2024"), plat::EncodeDate(2024, 2, 1));
  EXPECT_EQ(plat::StrToDate(" 05.03.2024 "), plat::EncodeDate(2024, 3, 5));
  EXPECT_EQ(plat::StrToDate("29.02.2024"), plat::EncodeDate(2024, 2, 29));
  for (const char* bad : {"24.12.23", "24/12/2023", "", " ", "32.01.2024", "29.02.2023",
                          "xx.yy.zzzz", "00.01.2024", "01.13.2024", "01.01.0000", "1..2024",
                          "05.03.2024.", "05.03.2024 14:03:27", "123.01.2024"}) {
    try {
      plat::StrToDate(bad);
      ADD_FAILURE() << "accepted '" << bad << "'";
    } catch (const plat::EConvertError& e) {
      EXPECT_EQ(e.Message(), std::string("'") + bad + "' ist kein gültiges Datum");
    }
  }
}

TEST(DateText, ParsesTimesOfDay) {
  EXPECT_EQ(plat::StrToTime("12:30:00"), plat::EncodeTime(12, 30, 0, 0));
  EXPECT_EQ(plat::StrToTime("8:05"), plat::EncodeTime(8, 5, 0, 0));
  EXPECT_EQ(plat::StrToTime(" 23:59:59 "), plat::EncodeTime(23, 59, 59, 0));
  EXPECT_EQ(plat::StrToTime("00:00:00"), 0);
  EXPECT_EQ(plat::TimeToStr(plat::StrToTime("14:03:27")), "14:03:27");
  for (const char* bad : {"24:00:00", "12:60:00", "12:30:60", "ab:cd:ef", "", "12",
                          "12:", "1:2:3:4", "123:00", "12.30.00", "-1:00"}) {
    try {
      plat::StrToTime(bad);
      ADD_FAILURE() << "accepted '" << bad << "'";
    } catch (const plat::EConvertError& e) {
      EXPECT_EQ(e.Message(), std::string("'") + bad + "' ist keine gültige Uhrzeit");
    }
  }
}

class ClockSeam : public ::testing::Test {
 protected:
  void TearDown() override { plat::SetClock(nullptr); }
};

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
  EXPECT_EQ(plat::DateToStr(plat::Now()), "15.03.2024");
  clock.Set({2024, 3, 16, 0, 0, 0, 0});
  EXPECT_EQ(plat::DateToStr(plat::Date()), "16.03.2024");
  EXPECT_EQ(plat::TimeToStr(plat::Time()), "00:00:00");
}

TEST_F(ClockSeam, WithoutAFixedClockTheSystemsLocalClockCounts) {
  plat::FixedClock clock({1999, 1, 1, 0, 0, 0, 0});
  plat::SetClock(&clock);
  plat::SetClock(nullptr);
  std::time_t now = std::time(nullptr);
  const std::tm tm = *std::localtime(&now);  // this test alone uses the C library's buffer
  TDateTime today = plat::EncodeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  TDateTime date = plat::Date();
  EXPECT_TRUE(date == today || date == today + 1) << plat::DateToStr(date);  // midnight
}

}  // namespace

/*
 * Checks the conversions between calendar dates, local times and UTC seconds, and the ISO text
 * made from them. Fixed offsets are tested first, then the system's zone rules, with TZ set to
 * Berlin for the length of each test. Local times enter as seconds counted as if the wall clock
 * were UTC, and UtcOfLocal turns them into instants.
 */
#include "analysis/timemodel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace analysis {
namespace {

// Day 0 is 1970-01-01 and earlier dates count negative, so the conversion back must round down,
// not toward zero. 2000-02-29 exists because 2000 is divisible by 400.
TEST(TimeModel, CalendarDaysBothWays) {
  const struct {
    CivilDate date;
    int64_t days;
  } cases[] = {{{1970, 1, 1}, 0},      {{1969, 12, 31}, -1},    {{2000, 2, 29}, 11016},
               {{2024, 3, 15}, 19797}, {{2024, 12, 31}, 20088}, {{1899, 12, 30}, -25569}};
  for (const auto& c : cases) {
    EXPECT_EQ(DaysFromCivil(c.date), c.days) << c.days;
    const CivilDate back = CivilFromDays(c.days);
    EXPECT_EQ(back.year, c.date.year);
    EXPECT_EQ(back.month, c.date.month);
    EXPECT_EQ(back.day, c.date.day);
  }
}

// The form is strict: a sign, two digits, a colon, two digits and nothing after. Minutes stay
// below 60 and the total within 18 hours. The sign covers both parts, so "-05:30" is -(5 x 60 +
// 30) = -330; an empty optional marks a refused text.
TEST(TimeModel, UtcOffsetsAsTheOptionTakesThem) {
  const struct {
    const char* text;
    std::optional<int> minutes;
  } cases[] = {{"+01:00", 60}, {"-05:30", -330}, {"+00:00", 0},  {"+18:00", 1080},
               {"+18:01", {}}, {"+1:00", {}},    {"01:00", {}},  {"+01:60", {}},
               {"+0a:00", {}}, {"", {}},         {"+01:00x", {}}};
  for (const auto& c : cases) EXPECT_EQ(ParseUtcOffset(c.text), c.minutes) << c.text;
}

TEST(TimeModel, AFixedZoneShowsItsOffset) {
  Zone zone = Zone::Fixed(60);
  const int64_t utc =
      zone.UtcOfLocal(DaysFromCivil({2024, 3, 15}) * kSecondsPerDay + 14 * 3600 + 3 * 60 + 27);
  EXPECT_EQ(IsoTime(utc, zone), "2024-03-15T14:03:27+01:00");
  // The same instant, 13:03:27 UTC, less 5 h 30 min.
  Zone west = Zone::Fixed(-330);
  EXPECT_EQ(IsoTime(utc, west), "2024-03-15T07:33:27-05:30");
}

TEST(TimeModel, TheClockTextRunsOnAcrossMinutesAndMidnight) {
  Zone zone = Zone::Fixed(0);
  // One clock serves every call, so text kept from an earlier call must not show in a later one,
  // even when time steps back.
  IsoClock clock(zone);
  const int64_t start = DaysFromCivil({2024, 2, 28}) * kSecondsPerDay + 86400 - 2;
  EXPECT_STREQ(clock.At(start), "2024-02-28T23:59:58+00:00");
  EXPECT_STREQ(clock.At(start + 1), "2024-02-28T23:59:59+00:00");
  EXPECT_STREQ(clock.At(start + 2), "2024-02-29T00:00:00+00:00");
  EXPECT_STREQ(clock.At(start + 62), "2024-02-29T00:01:00+00:00");
  EXPECT_STREQ(clock.At(start), "2024-02-28T23:59:58+00:00");  // backwards too
}

#ifndef _WIN32
// The machine's rules, as TZ names them.
class BerlinZone : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    // Copied before setenv, which may invalidate the pointer from getenv. No value means TZ was
    // unset, which TearDown restores differently from an empty one.
    saved_ = tz ? std::optional<std::string>(tz) : std::nullopt;
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
  }
  void TearDown() override {
    if (saved_)
      setenv("TZ", saved_->c_str(), 1);
    else
      unsetenv("TZ");
    // The C library takes up the restored TZ here, so later tests do not run on Berlin time.
    tzset();
  }
  std::optional<std::string> saved_;
};

TEST_F(BerlinZone, SecondsRunOnThroughTheClockChanges) {
  Zone zone = Zone::System();
  const int64_t march =
      zone.UtcOfLocal(DaysFromCivil({2024, 3, 31}) * kSecondsPerDay + 3600 + 59 * 60 + 59);
  EXPECT_EQ(IsoTime(march, zone), "2024-03-31T01:59:59+01:00");
  EXPECT_EQ(IsoTime(march + 1, zone), "2024-03-31T03:00:00+02:00");
  const int64_t october =
      zone.UtcOfLocal(DaysFromCivil({2024, 10, 27}) * kSecondsPerDay + 3600 + 59 * 60 + 59);
  EXPECT_EQ(IsoTime(october, zone), "2024-10-27T01:59:59+02:00");
  EXPECT_EQ(IsoTime(october + 3600, zone), "2024-10-27T02:59:59+02:00");
  EXPECT_EQ(IsoTime(october + 3601, zone), "2024-10-27T02:00:00+01:00");
  // One clock second by second, as csv asks it: the change is found within its hour.
  IsoClock clock(zone);
  // The results are dropped: these calls only bring the clock up to the last second before the
  // change, so an offset it kept from them would show +01:00 below.
  for (int64_t s = march - 10; s < march + 1; ++s) clock.At(s);
  EXPECT_STREQ(clock.At(march + 1), "2024-03-31T03:00:00+02:00");
  EXPECT_EQ(zone.OffsetAt(october + 3600), 120);
  EXPECT_EQ(zone.OffsetAt(october + 3601), 60);
}
// A local time names its instant by the zone's rules alone, whatever was asked before: the
// hour that comes twice is the first (summer time), the hour skipped lies after the change.
TEST_F(BerlinZone, LocalTimesAroundTheClockChangesInAnyOrder) {
  const struct {
    CivilDate date;
    int hour, minute;
    const char* instant;
  } cases[] = {
      {{2024, 10, 27}, 1, 59, "2024-10-27T01:59:00+02:00"},
      {{2024, 10, 27}, 2, 0, "2024-10-27T02:00:00+02:00"},
      {{2024, 10, 27}, 2, 30, "2024-10-27T02:30:00+02:00"},
      {{2024, 10, 27}, 3, 0, "2024-10-27T03:00:00+01:00"},
      {{2024, 3, 31}, 1, 59, "2024-03-31T01:59:00+01:00"},
      {{2024, 3, 31}, 2, 0, "2024-03-31T03:00:00+02:00"},
      {{2024, 3, 31}, 2, 30, "2024-03-31T03:30:00+02:00"},
      {{2024, 3, 31}, 3, 0, "2024-03-31T03:00:00+02:00"},
      {{2024, 1, 15}, 12, 0, "2024-01-15T12:00:00+01:00"},
      {{2024, 7, 15}, 12, 0, "2024-07-15T12:00:00+02:00"},
  };
  const size_t n = std::size(cases);
  // Both orders, so that each case follows a different neighbour and an answer leaning on the
  // previous one would differ.
  for (const bool reverse : {false, true}) {
    for (size_t k = 0; k < n; ++k) {
      const auto& c = cases[reverse ? n - 1 - k : k];
      // A new Zone for each case: anything carried over from the case before would have to lie
      // outside the object.
      Zone zone = Zone::System();
      const int64_t utc =
          zone.UtcOfLocal(DaysFromCivil(c.date) * kSecondsPerDay + c.hour * 3600 + c.minute * 60);
      EXPECT_EQ(IsoTime(utc, zone), c.instant) << (reverse ? "backwards" : "forwards");
    }
  }
}
#endif

}  // namespace
}  // namespace analysis

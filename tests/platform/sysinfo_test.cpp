/*
 * Checks that plat::IsoLocalTime writes a local time with milliseconds and the UTC offset valid at
 * that moment, and that plat::HostName agrees with the machine name from the test support. The
 * time tests set the process's zone through a Zone object, whose destructor restores it even when
 * the test is skipped.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/datetime.h"
#include "platform/sysinfo.h"
#include "tests/support/testsystem.h"

namespace {

// Sets the process's zone for one test and puts the previous one back; where a process
// has no zone of its own, Set() is false with the reason.
class Zone {
 public:
  bool Set(const char* rules) { return testsys::SetZone(rules, why); }
  ~Zone() { testsys::RestoreZone(); }
  std::string why;
};

// POSIX zone rules state what to add to local time to get UTC, so the sign is reversed: CET-1 is
// +01:00. Summer time runs from the last Sunday in March to the last Sunday in October, where it
// ends at 03:00.
constexpr char kBerlin[] = "CET-1CEST,M3.5.0,M10.5.0/3";

struct IsoCase {
  const char* zone;
  int year, month, day, hour, minute, second, msec;
  const char* text;
};

const IsoCase kIsoCases[] = {
    {kBerlin, 2024, 3, 15, 14, 3, 27, 250, "2024-03-15T14:03:27.250+01:00"},
    {kBerlin, 2024, 7, 1, 0, 0, 0, 0, "2024-07-01T00:00:00.000+02:00"},
    // The last moment before the clocks go forward, and the first after.
    {kBerlin, 2024, 3, 31, 1, 59, 59, 999, "2024-03-31T01:59:59.999+01:00"},
    {kBerlin, 2024, 3, 31, 3, 0, 0, 0, "2024-03-31T03:00:00.000+02:00"},
    {kBerlin, 2024, 10, 27, 3, 30, 0, 0, "2024-10-27T03:30:00.000+01:00"},
    {"UTC0", 2024, 12, 31, 23, 59, 59, 1, "2024-12-31T23:59:59.001+00:00"},
    {"IST-5:30", 2024, 2, 29, 12, 0, 0, 5, "2024-02-29T12:00:00.005+05:30"},
    {"NPT-5:45", 2024, 1, 1, 0, 0, 0, 0, "2024-01-01T00:00:00.000+05:45"},
    {"EST5EDT,M3.2.0,M11.1.0", 2024, 1, 15, 8, 0, 0, 0, "2024-01-15T08:00:00.000-05:00"},
    {"EST5EDT,M3.2.0,M11.1.0", 2024, 6, 15, 8, 0, 0, 0, "2024-06-15T08:00:00.000-04:00"},
    {"<-0930>9:30", 2024, 6, 15, 8, 0, 0, 0, "2024-06-15T08:00:00.000-09:30"},
};

TEST(IsoLocalTime, MillisecondsAndTheZonesOffsetAtThatMoment) {
  Zone zone;
  for (const IsoCase& c : kIsoCases) {
    if (!zone.Set(c.zone)) GTEST_SKIP() << zone.why;
    plat::TDateTime t = plat::EncodeDate(c.year, c.month, c.day) +
                        plat::EncodeTime(c.hour, c.minute, c.second, c.msec);
    EXPECT_EQ(plat::IsoLocalTime(t), c.text) << c.zone;
  }
}

TEST(IsoLocalTime, TakesTheMomentFromTheClockSeam) {
  Zone zone;
  if (!zone.Set(kBerlin)) GTEST_SKIP() << zone.why;
  plat::FixedClock clock({2024, 8, 1, 23, 59, 59, 999});
  plat::SetClock(&clock);
  EXPECT_EQ(plat::IsoLocalTime(plat::Now()), "2024-08-01T23:59:59.999+02:00");
  // `clock` lives on the stack, so the pointer to it must be withdrawn before the test returns.
  plat::SetClock(nullptr);
}

TEST(HostName, IsTheSystemsName) {
  const std::string name = testsys::MachineName();
  ASSERT_NE(name, "");
  EXPECT_EQ(plat::HostName(), name);
}

}  // namespace

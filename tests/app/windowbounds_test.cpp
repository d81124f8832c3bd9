// Bounds on screens that are gone, against layouts of several screens (the offscreen
// platform has one; settings_test.cpp takes the bounds through the window).
#include "app/windowbounds.h"

#include <gtest/gtest.h>

namespace {

// Two monitors side by side, the right one lower and smaller, with a panel along the
// top of the left one.
const std::vector<ScreenArea> kTwo = {
    {{0, 0, 1920, 1080}, {0, 30, 1920, 1050}},
    {{1920, 200, 1280, 800}, {1920, 200, 1280, 800}},
};

struct Case {
  const char* what;
  QRect outer, kept;
};

const Case kCases[] = {
    {"on the left screen", {10, 10, 600, 300}, {10, 10, 600, 300}},
    {"across both", {1800, 300, 600, 300}, {1800, 300, 600, 300}},
    {"title bar under the panel is still on the screen", {10, 0, 600, 300}, {10, 0, 600, 300}},
    {"in the gap below the right screen's top", {2000, 0, 600, 150}, {2000, 200, 600, 150}},
    {"a third monitor to the right, gone", {4000, 400, 600, 300}, {2600, 400, 600, 300}},
    {"above everything", {100, -5000, 600, 300}, {100, 30, 600, 300}},
    {"below the right screen", {3000, 5000, 600, 300}, {2600, 700, 600, 300}},
    {"far left", {-99999, 500, 600, 300}, {0, 500, 600, 300}},
    {"larger than the nearest screen", {5000, 5000, 1500, 900}, {1920, 200, 1500, 900}},
    {"larger than both together", {10, 10, 99999, 99999}, {10, 10, 3200, 1080}},
    {"as large as both together", {0, 0, 3200, 1080}, {0, 0, 3200, 1080}},
};

TEST(KeptOnScreens, MovesOnlyWhatNoScreenShows) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(KeptOnScreens(c.outer, kTwo), c.kept);
  }
  EXPECT_EQ(KeptOnScreens({99999, 0, 600, 300}, {}), QRect(99999, 0, 600, 300));  // no screens
}

TEST(KeptOnScreens, ValuesStayWithinReach) {
  EXPECT_EQ(WithinReach(2147483647), kFarthest);
  EXPECT_EQ(WithinReach(-2147483647 - 1), -kFarthest);
  EXPECT_EQ(WithinReach(-99999), -99999);
}

}  // namespace

// The user's decimal separator from the regional settings on Windows. The tests change
// the user's settings, which every program of the user sees: CTest runs this program
// alone, never beside another that reads them, and its cases one after the other.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/numtext.h"

namespace {

// The user's regional settings, changed for the test and put back afterwards.
class UserSeparator : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GT(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, saved_, 8), 0);
  }
  void TearDown() override { SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, saved_); }
  static void Set(const wchar_t* separator) {
    ASSERT_TRUE(SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator));
  }
  wchar_t saved_[8] = {};
};

TEST_F(UserSeparator, ComesFromTheRegionalSettings) {
  Set(L",");
  EXPECT_EQ(plat::SystemDecimalSeparator(), ',');
  Set(L".");
  EXPECT_EQ(plat::SystemDecimalSeparator(), '.');
}

TEST_F(UserSeparator, IsAPointWhenItIsNotOneCharacter) {
  Set(L"::");
  EXPECT_EQ(plat::SystemDecimalSeparator(), '.');
}

}  // namespace

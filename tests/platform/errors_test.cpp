/*
 * Checks the message texts of the platform's errors in German, the default, and in English.
 * UseEnglishMessages switches the language for errors created afterwards, so a test that turns it
 * on must turn it off again or the German expectations of later tests fail.
 */
#include "platform/errors.h"

#include <gtest/gtest.h>

namespace {

TEST(InOutErrors, CarryTheMessageOfTheirNumber) {
  const struct {
    int code;
    const char* text;
  } cases[] = {
      {2, "Datei nicht gefunden"},
      {3, "Ungültiger Dateiname"},
      {4, "Zu viele geöffnete Dateien"},
      {5, "Dateizugriff verweigert"},
      {100, "Versuch hinter dem Dateiende zu lesen"},
      {101, "Zu wenig Speicherplatz"},
      {106, "Ungültige numerische Eingabe"},
      {103, "E/A-Fehler 103"},
      {31, "E/A-Fehler 31"},
  };
  // Numbers without a German text of their own, here 103 and 31, fall back to a general message
  // with the number in it.
  for (const auto& c : cases) {
    plat::EInOutError e(c.code);
    EXPECT_STREQ(e.what(), c.text);
    EXPECT_EQ(e.ErrorCode, c.code);
  }
}

// The command-line programs' messages: English, with the system's own reason where the
// system gave one.
TEST(InOutErrors, InEnglishGiveTheSystemsReason) {
  plat::UseEnglishMessages();
  const struct {
    int code;
    const char* reason;
    const char* text;
  } cases[] = {
      {2, "", "File not found"},  {5, "Permission denied", "Permission denied"},
      {101, "", "Disk full"},     {31, "Input/output error", "Input/output error"},
      {103, "", "File not open"}, {80, "", "File exists"},
      {999, "", "I/O error 999"},
  };
  // In English a given reason replaces the built-in text, so 31 reads "Input/output error". With
  // an empty reason the number's own text is used, and 999, which has none, shows its number.
  for (const auto& c : cases) EXPECT_STREQ(plat::EInOutError(c.code, c.reason).what(), c.text);
  EXPECT_STREQ(plat::EZeroDivide().what(), "Floating point division by zero");
  EXPECT_STREQ(plat::ERangeError().what(), "Range check error");
  EXPECT_EQ(plat::FormatMessage(plat::msg::kInvalidInteger, "x1"),
            "'x1' is not a valid integer value");
  EXPECT_STREQ(plat::EFCreateError("a.bmp").what(), "Cannot create file a.bmp");
  plat::UseEnglishMessages(false);
  // In German the reason is ignored and the text of number 5 is used.
  EXPECT_STREQ(plat::EInOutError(5, "Permission denied").what(), "Dateizugriff verweigert");
  EXPECT_STREQ(plat::EZeroDivide().what(), "Gleitkommadivision durch Null");
}

TEST(PlatformErrors, PutTheirArgumentIntoTheMessage) {
  EXPECT_STREQ(plat::EFCreateError("C:\\a.bmp").what(),
               "Datei C:\\a.bmp kann nicht erstellt werden");
  EXPECT_STREQ(plat::EIniFileException("/opt/Tavrolin.Ini").what(),
               "nach /opt/Tavrolin.Ini kann nicht geschrieben werden");
  EXPECT_STREQ(plat::EWriteError().what(), "Stream-Write-Fehler");
  // A %s in the argument itself is left alone.
  EXPECT_EQ(plat::FormatMessage(plat::msg::kInvalidInteger, "%s%d"),
            "'%s%d' ist kein gültiger Integerwert");
}

}  // namespace

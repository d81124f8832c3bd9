// The messages a recording is passed on with, and the JSON text they are made of.
#include "formats/messages.h"

#include <gtest/gtest.h>

#include <string>

#include "formats/json.h"
#include "platform/datetime.h"
#include "platform/numtext.h"
#include "tests/support/testsystem.h"

namespace {

// Holds the texts built for a recording's values, states, grid time and events against their exact
// expected wording. JsonString is checked first, as quoting and escaping decide whether a message
// is valid JSON whatever a port's name holds. Tests whose times depend on the local zone use the
// Messages fixture, which sets the zone before each test and puts it and the decimal separator
// back afterwards. The MessageTexts tests do without it: their times are finished text or come
// with a zone of their own.
TEST(JsonString, EscapesQuotesBackslashesAndEveryControlCharacter) {
  const struct {
    std::string text, json;
  } cases[] = {
      {"", R"("")"},
      {"waiting for /dev/ttyUSB0", R"("waiting for /dev/ttyUSB0")"},
      {"meters/\"hall\"\\1", R"("meters/\"hall\"\\1")"},
      {"a\x1f"
       "b\x01",
       R"("a\u001fb\u0001")"},
      {"tab\there\r\n", R"("tab\u0009here\u000d\u000a")"},
      {std::string("nul\0end", 7), R"("nul\u0000end")"},
      {"Z\xc3\xbcrich \x7f", "\"Z\xc3\xbcrich \x7f\""},  // UTF-8 and DEL as they are
  };
  for (const auto& c : cases) EXPECT_EQ(formats::JsonString(c.text), c.json) << c.json;
}

class Messages : public ::testing::Test {
 protected:
  // The times carry the local zone's offset: Berlin's here.
  void SetUp() override {
    // In this POSIX notation the sign is reversed: CET-1 is one hour ahead of UTC. Summer time
    // runs from the last Sunday of March to the last Sunday of October, so 15 March has +01:00 and
    // 31 March 2024 is the day of the change.
    std::string why;
    if (!testsys::SetZone("CET-1CEST,M3.5.0,M10.5.0/3", why)) GTEST_SKIP() << why;
  }
  // The destructor also runs after a failed or skipped test, so a comma or a zone set in one test
  // does not reach the next.
  ~Messages() override {
    plat::SetDecimalSeparator('.');
    testsys::RestoreZone();
  }
  // Local wall clock time that carries no offset itself; FrequencyMessage is handed the offset in
  // minutes, 60, next to it.
  plat::TDateTime at = plat::EncodeDate(2024, 3, 15) + plat::EncodeTime(14, 3, 27, 250);
};

struct ValueCase {
  const char* value;
  double frequency;
  const char* json;
};

// The frequency is rounded to three decimals, not cut: 1e6 / 20005 is 49.98750, written 49.988.
// Trailing zeros stay, as in 50.000. $4E25 is hexadecimal for 20005, so both spellings must give
// the same message.
const ValueCase kValues[] = {
    {"20005", 1e6 / 20005,
     R"({"time":"2024-03-15T14:03:27.250+01:00","frequency_hz":49.988,"period_us":20005})"},
    {"20000", 50.0,
     R"({"time":"2024-03-15T14:03:27.250+01:00","frequency_hz":50.000,"period_us":20000})"},
    {"19997", 1e6 / 19997,
     R"({"time":"2024-03-15T14:03:27.250+01:00","frequency_hz":50.008,"period_us":19997})"},
    // The value as the integer it is, however the device wrote it.
    {"$4E25", 1e6 / 20005,
     R"({"time":"2024-03-15T14:03:27.250+01:00","frequency_hz":49.988,"period_us":20005})"},
    {"999", 1e6 / 999,
     R"({"time":"2024-03-15T14:03:27.250+01:00","frequency_hz":1001.001,"period_us":999})"},
};

TEST_F(Messages, ValueAsJson) {
  for (const ValueCase& c : kValues)
    EXPECT_EQ(formats::FrequencyMessage(at, 60, c.value, c.frequency), c.json);
}

TEST_F(Messages, JsonNumbersIgnoreTheUsersDecimalSeparator) {
  // With the user's comma the number would read 49,988, which JSON takes for two items.
  plat::SetDecimalSeparator(',');
  EXPECT_EQ(formats::FrequencyMessage(at, 60, "20005", 1e6 / 20005),
            R"({"time":"2024-03-15T14:03:27.250+01:00","frequency_hz":49.988,"period_us":20005})");
}

TEST_F(Messages, OffsetAsTheZoneHasItAtEachMinute) {
  // One cache serves all the calls below, and their order matters: each answer may come from the
  // minute asked for before.
  formats::OffsetCache offsets;
  auto at = [](int day, int h, int m, int s, int ms) {
    return plat::EncodeDate(2024, 3, day) + plat::EncodeTime(h, m, s, ms);
  };
  EXPECT_EQ(offsets.At(at(31, 1, 59, 0, 0)), 60);
  EXPECT_EQ(offsets.At(at(31, 1, 59, 59, 999)), 60);
  EXPECT_EQ(offsets.At(at(31, 3, 0, 0, 0)), 120);  // the clocks went forward
  EXPECT_EQ(offsets.At(at(31, 3, 0, 30, 0)), 120);
  std::string why;
  // Changing the zone behind the cache's back shows when it asks again: 3:00:59 still gets the 120
  // found for 3:00, while 3:01:00 gets UTC's 0. The fixture's destructor undoes this change as
  // well.
  testsys::SetZone("UTC0", why);
  EXPECT_EQ(offsets.At(at(31, 3, 0, 59, 0)), 120);  // asked again only in the next minute
  EXPECT_EQ(offsets.At(at(31, 3, 1, 0, 0)), 0);
}

TEST(MessageTexts, StatusWords) {
  EXPECT_STREQ(formats::StatusText(RecordingStatus::Recording), "recording");
  EXPECT_STREQ(formats::StatusText(RecordingStatus::WaitingForDevice), "waiting for device");
  EXPECT_STREQ(formats::StatusText(RecordingStatus::Stopped), "stopped");
  // Without a detail the status word stands alone; with one, a colon and a space join the two.
  EXPECT_EQ(formats::StatusMessage(RecordingStatus::Recording, ""), "recording");
  EXPECT_EQ(formats::StatusMessage(RecordingStatus::Stopped, "the other end of /dev/pts/4 closed"),
            "stopped: the other end of /dev/pts/4 closed");
}

TEST_F(Messages, TheWebPagesStateSaysWhatAndSince) {
  const struct {
    RecordingStatus status;
    std::string port, json;
  } cases[] = {
      {RecordingStatus::Recording, "/dev/ttyUSB0",
       R"({"status":"recording","since":"2024-03-15T14:03:27.250+01:00","text":"recording"})"},
      {RecordingStatus::WaitingForDevice, "/dev/ttyUSB0",
       R"({"status":"waiting for device","since":"2024-03-15T14:03:27.250+01:00",)"
       R"("text":"waiting for /dev/ttyUSB0 since 14:03:27"})"},
      // A port's name is the user's: whatever it holds stays valid JSON, nothing lost.
      {RecordingStatus::WaitingForDevice, "/dev/\"odd\"\tport",
       R"({"status":"waiting for device","since":"2024-03-15T14:03:27.250+01:00",)"
       R"("text":"waiting for /dev/\"odd\"\u0009port since 14:03:27"})"},
      {RecordingStatus::Stopped, "/dev/ttyUSB0",
       R"({"status":"stopped","since":"2024-03-15T14:03:27.250+01:00","text":"stopped"})"},
  };
  // StatusJson gets no offset, so the +01:00 has to come from the zone set in SetUp. The port
  // shows only while waiting, where the text repeats the time in whole seconds.
  for (const auto& c : cases) EXPECT_EQ(formats::StatusJson(c.status, c.port, at), c.json);
}

TEST(MessageTexts, GridTimeIsWrittenInPlace) {
  // The old text is longer than the new one, so any of it left at the end would show in the
  // comparison.
  std::string out = "what the last value left, and longer than the message to come";
  formats::GridTimeMessage(out, "2024-03-15T14:03:27+01:00", -0.0125, "2024-03-15T00:00:00+01:00");
  EXPECT_EQ(out, R"({"time":"2024-03-15T14:03:27+01:00","deviation_s":-0.012500,)"
                 R"("span_start":"2024-03-15T00:00:00+01:00"})");
}

// One event in the three forms it is told in: the events command's fields, the message
// of MQTT and the page, and the status line.
TEST(MessageTexts, AnEventsFieldsMessageAndLine) {
  analysis::Zone zone = analysis::Zone::Fixed(60);
  analysis::FrequencyEvent e;
  e.start = 1710507807;  // 2024-03-15T13:03:27Z
  e.drop = true;
  e.startHz = 50.0123456789;
  e.extremeHz = 49.8512346;
  e.extremeAt = e.start + 12;
  e.maxRocof = 0.0695;
  const std::vector<std::string> fields = formats::EventFields(e, zone);
  EXPECT_EQ(fields,
            (std::vector<std::string>{"2024-03-15T14:03:27+01:00", "drop", "50.012346", "49.851235",
                                      "2024-03-15T14:03:39+01:00", "-161.111", "0.069500"}));
  // Names and values are matched by position, so a field added to one needs its counterpart in the
  // other.
  ASSERT_EQ(formats::kEventFieldNames.size(), fields.size());
  EXPECT_EQ(formats::EventMessage(e, zone),
            R"({"start":"2024-03-15T14:03:27+01:00","direction":"drop","f_start_hz":50.012346,)"
            R"("extreme_hz":49.851235,"extreme_at":"2024-03-15T14:03:39+01:00",)"
            R"("delta_mhz":-161.111,"max_rocof_hz_s":0.069500})");
  EXPECT_EQ(formats::EventLine(e, zone),
            "frequency event: drop from 50.012 Hz to 49.851 Hz (-161.1 mHz, at most 0.070 Hz/s) "
            "at 2024-03-15T14:03:27+01:00");
  // Only the flag changes and the frequencies still fall, so the word must come from drop, not
  // from the sign of the difference.
  e.drop = false;
  EXPECT_EQ(formats::EventFields(e, zone)[1], "rise");
}

}  // namespace

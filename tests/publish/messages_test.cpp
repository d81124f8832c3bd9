/*
 * Compares the texts meant for the MQTT broker with literal strings: measured values as JSON,
 * status words, topic levels and the Home Assistant discovery configuration. The value and offset
 * tests depend on process-wide state, the time zone and the decimal separator, which the Messages
 * fixture puts back afterwards. The message-text tests need neither.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/datetime.h"
#include "platform/numtext.h"
#include "publish/mqttmessages.h"
#include "tests/support/testsystem.h"

namespace {

class Messages : public ::testing::Test {
 protected:
  // The times carry the local zone's offset: Berlin's here.
  void SetUp() override {
    std::string why;
    // In a POSIX zone rule the offset counts westward, so -1 is one hour ahead of UTC; summer time
    // runs from the last Sunday in March to the last Sunday in October.
    if (!testsys::SetZone("CET-1CEST,M3.5.0,M10.5.0/3", why)) GTEST_SKIP() << why;
  }
  ~Messages() override {
    plat::SetDecimalSeparator('.');
    testsys::RestoreZone();
  }
  plat::TDateTime at = plat::EncodeDate(2024, 3, 15) + plat::EncodeTime(14, 3, 27, 250);
};

struct ValueCase {
  const char* value;
  double frequency;
  const char* json;
};

// The frequency is 1e6 divided by the period in microseconds, shown with three decimals: 1e6 /
// 20005 = 49.98750 gives 49.988, and 50 gives 50.000. "$4E25" is hexadecimal: 4 * 4096 + 14 * 256
// + 2 * 16 + 5 = 20005.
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
    EXPECT_EQ(FrequencyMessage(at, 60, c.value, c.frequency), c.json);
}

TEST_F(Messages, JsonNumbersIgnoreTheUsersDecimalSeparator) {
  // A comma in 49.988 would break the JSON, so the number must not follow this setting.
  plat::SetDecimalSeparator(',');
  EXPECT_EQ(FrequencyMessage(at, 60, "20005", 1e6 / 20005),
            R"({"time":"2024-03-15T14:03:27.250+01:00","frequency_hz":49.988,"period_us":20005})");
}

TEST_F(Messages, OffsetAsTheZoneHasItAtEachMinute) {
  OffsetCache offsets;
  auto at = [](int day, int h, int m, int s, int ms) {
    return plat::EncodeDate(2024, 3, day) + plat::EncodeTime(h, m, s, ms);
  };
  EXPECT_EQ(offsets.At(at(31, 1, 59, 0, 0)), 60);
  EXPECT_EQ(offsets.At(at(31, 1, 59, 59, 999)), 60);
  EXPECT_EQ(offsets.At(at(31, 3, 0, 0, 0)), 120);  // the clocks went forward
  EXPECT_EQ(offsets.At(at(31, 3, 0, 30, 0)), 120);
  std::string why;
  // Changing the zone behind the cache shows when it looks again: 03:00:59 still gives the 120
  // remembered for its minute, 03:01:00 the new zone's 0.
  testsys::SetZone("UTC0", why);
  EXPECT_EQ(offsets.At(at(31, 3, 0, 59, 0)), 120);  // asked again only in the next minute
  EXPECT_EQ(offsets.At(at(31, 3, 1, 0, 0)), 0);
}

TEST(MessageTexts, StatusWords) {
  EXPECT_STREQ(StatusText(RecordingStatus::Recording), "recording");
  EXPECT_STREQ(StatusText(RecordingStatus::WaitingForDevice), "waiting for device");
  EXPECT_STREQ(StatusText(RecordingStatus::Stopped), "stopped");
  EXPECT_EQ(StatusMessage(RecordingStatus::Recording, ""), "recording");
  EXPECT_EQ(StatusMessage(RecordingStatus::Stopped, "the other end of /dev/pts/4 closed"),
            "stopped: the other end of /dev/pts/4 closed");
}

TEST(MessageTexts, TopicLevelHoldsNoSeparatorOrWildcard) {
  EXPECT_EQ(TopicLevel("pi-kitchen"), "pi-kitchen");
  EXPECT_EQ(TopicLevel("a/b+c#d\te"), "a_b_c_d_e");
}

TEST(MessageTexts, DiscoveryConfig) {
  // The slash becomes an underscore so that the whole topic fits in one level; the topics inside
  // the message keep it. The availability template accepts just the bare word "recording" as
  // online, so a status with a reason reads as offline.
  EXPECT_EQ(DiscoveryTopic("tavrolin/pi-kitchen"),
            "homeassistant/sensor/tavrolin_pi-kitchen/frequency/config");
  EXPECT_EQ(
      DiscoveryMessage("tavrolin/pi-kitchen"),
      R"({"name":"Mains frequency","unique_id":"tavrolin_pi-kitchen_frequency",)"
      R"("state_topic":"tavrolin/pi-kitchen/frequency",)"
      R"("value_template":"{{ value_json.frequency_hz }}","unit_of_measurement":"Hz",)"
      R"("device_class":"frequency","state_class":"measurement","suggested_display_precision":3,)"
      R"("availability_topic":"tavrolin/pi-kitchen/status",)"
      R"("availability_template":"{{ 'online' if value == 'recording' else 'offline' }}",)"
      R"("device":{"identifiers":["tavrolin_pi-kitchen"],"name":"Tavrolin tavrolin/pi-kitchen",)"
      R"("manufacturer":"Tavrolin","model":"Mains frequency recorder"}})");
}

TEST(MessageTexts, DiscoveryEscapesTheTopicInJson) {
  // The literal with \x1f is split before the b because b is a hex digit and would be read as part
  // of the escape.
  const struct {
    std::string topic, inJson;
  } cases[] = {
      {"meters/\"hall\"\\1", R"(meters/\"hall\"\\1)"},
      {"meters/a\x1f"
       "b\x01",
       R"(meters/a\u001fb\u0001)"},
      {"meters/tab\there", R"(meters/tab\u0009here)"},
  };
  for (const auto& c : cases) {
    std::string json = DiscoveryMessage(c.topic);
    EXPECT_NE(json.find("\"state_topic\":\"" + c.inJson + "/frequency\""), std::string::npos)
        << json;
  }
  EXPECT_EQ(DiscoveryTopic("meters/\"hall\"\\1"),
            "homeassistant/sensor/meters__hall__1/frequency/config");
}

}  // namespace

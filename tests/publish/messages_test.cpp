/*
 * Checks the topic names and the JSON text built for MQTT discovery. TopicLevel turns a text into
 * one topic level, and the same replacement shows in the discovery topic and the ids, while the
 * topics inside the JSON keep their slashes and are escaped instead.
 */
#include <gtest/gtest.h>

#include <string>

#include "publish/mqttmessages.h"

namespace {

TEST(MessageTexts, TopicLevelHoldsNoSeparatorOrWildcard) {
  EXPECT_EQ(TopicLevel("pi-kitchen"), "pi-kitchen");
  EXPECT_EQ(TopicLevel("a/b+c#d\te"), "a_b_c_d_e");
}

TEST(MessageTexts, DiscoveryConfig) {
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

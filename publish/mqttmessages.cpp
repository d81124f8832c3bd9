/*
 * Builds topic names and Home Assistant discovery JSON purely from the strings passed in, keeping
 * no state. A discovery topic and its message both derive their id from the base topic through
 * DiscoveryId, so the two stay in step. The messages join fixed JSON text with values quoted by
 * formats::JsonString, and both end in the same SensorTail.
 */
#include "publish/mqttmessages.h"

#include "formats/json.h"

namespace {

// The topic as an identifier: letters, digits, "_" and "-" stay, all else becomes "_".
std::string DiscoveryId(const std::string& topic) {
  std::string id = topic;
  // Works byte by byte: "lab/ttyUSB0" gives "lab_ttyUSB0", and a two-byte UTF-8 letter gives two
  // underscores.
  for (char& c : id) {
    bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                c == '_' || c == '-';
    if (!keep) c = '_';
  }
  return id;
}

}  // namespace

std::string TopicLevel(const std::string& text) {
  std::string level = text;
  // Without the cast, bytes of UTF-8 letters would be negative where char is signed and be
  // replaced as control characters.
  for (char& c : level)
    if (c == '/' || c == '+' || c == '#' || static_cast<unsigned char>(c) < 0x20) c = '_';
  return level;
}

std::string DiscoveryTopic(const std::string& topic) {
  return "homeassistant/sensor/" + DiscoveryId(topic) + "/frequency/config";
}

namespace {
// Available while the state says "recording"; one device for all of the recorder's sensors.
std::string SensorTail(const std::string& topic) {
  const std::string id = DiscoveryId(topic);
  // Starts with a comma and ends with two braces, for the device and for the object the caller
  // opened, so it must come last.
  return ",\"availability_topic\":" + formats::JsonString(topic + "/status") +
         ",\"availability_template\":\"{{ 'online' if value == 'recording' else 'offline' }}\","
         "\"device\":{\"identifiers\":[" +
         formats::JsonString(id) + "],\"name\":" + formats::JsonString("Tavrolin " + topic) +
         ",\"manufacturer\":\"Tavrolin\",\"model\":\"Mains frequency recorder\"}}";
}
}  // namespace

std::string DiscoveryMessage(const std::string& topic) {
  const std::string id = DiscoveryId(topic);
  // For the topic "a/b" the unique id is "a_b_frequency", while the state topic keeps its slash:
  // "a/b/frequency".
  return "{\"name\":\"Mains frequency\",\"unique_id\":" + formats::JsonString(id + "_frequency") +
         ",\"state_topic\":" + formats::JsonString(topic + "/frequency") +
         ",\"value_template\":\"{{ value_json.frequency_hz }}\",\"unit_of_measurement\":\"Hz\","
         "\"device_class\":\"frequency\",\"state_class\":\"measurement\","
         "\"suggested_display_precision\":3" +
         SensorTail(topic);
}

std::string AnalysisDiscoveryTopic(const std::string& topic, const std::string& sensor) {
  return "homeassistant/sensor/" + DiscoveryId(topic) + "/" + sensor + "/config";
}

std::string AnalysisDiscoveryMessage(const std::string& topic, const std::string& sensor) {
  const std::string id = DiscoveryId(topic);
  // Any name other than "gridtime" gets the event sensor's texts.
  const bool gridTime = sensor == "gridtime";
  return std::string("{\"name\":") +
         (gridTime ? "\"Grid time deviation\"" : "\"Last frequency event\"") +
         ",\"unique_id\":" + formats::JsonString(id + "_" + sensor) +
         ",\"state_topic\":" + formats::JsonString(topic + "/" + sensor) +
         ",\"json_attributes_topic\":" + formats::JsonString(topic + "/" + sensor) +
         (gridTime ? ",\"value_template\":\"{{ value_json.deviation_s }}\","
                     "\"unit_of_measurement\":\"s\",\"state_class\":\"measurement\","
                     "\"suggested_display_precision\":3"
                   : ",\"value_template\":\"{{ value_json.delta_mhz }}\","
                     "\"unit_of_measurement\":\"mHz\",\"icon\":\"mdi:sine-wave\"") +
         SensorTail(topic);
}

/*
 * Builds the MQTT topics and payloads as strings; sending them is the publisher's work. The JSON
 * is put together by hand, with topic text going through Quoted. The discovery messages name the
 * topics and JSON fields that the other messages use, so a change to either side has to be made in
 * both. DiscoveryId ties one recorder's sensors together, and SensorTail ends each of their
 * configs.
 */
#include "publish/mqttmessages.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "platform/numtext.h"
#include "platform/sysinfo.h"

namespace {

// The topic as an identifier: letters, digits, "_" and "-" stay, all else becomes "_".
std::string DiscoveryId(const std::string& topic) {
  std::string id = topic;
  // Works byte by byte, so a two-byte UTF-8 letter becomes two underscores: "home/grid" gives
  // "home_grid", "ü" gives "__".
  for (char& c : id) {
    bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                c == '_' || c == '-';
    if (!keep) c = '_';
  }
  return id;
}

// A JSON string with its quotes.
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  // Unsigned, because UTF-8 bytes in a signed char would be negative and pass for control
  // characters.
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

}  // namespace

std::string FrequencyMessage(plat::TDateTime when, int utcOffsetMinutes, const std::string& value,
                             double frequency) {
  // Numbers in JSON's own notation, whatever the user's decimal separator.
  std::string hz = "null";
  char digits[64];
  // JSON has no form for NaN or infinity, so these stay null. A frequency of 49.98765 becomes
  // 49.988.
  if (std::isfinite(frequency)) {
    auto end =
        std::to_chars(digits, digits + sizeof digits, frequency, std::chars_format::fixed, 3);
    // to_chars writes no terminating zero; the end pointer gives the length.
    hz.assign(digits, end.ptr);
  }
  int32_t period = 0;
  // Printed from the parsed number, not copied, so text that is no integer gives null instead of
  // broken JSON.
  std::string us = plat::TryStrToInt(value, period) ? std::to_string(period) : "null";
  return "{\"time\":\"" + plat::IsoLocalTime(when, utcOffsetMinutes) + "\",\"frequency_hz\":" + hz +
         ",\"period_us\":" + us + "}";
}

int OffsetCache::At(plat::TDateTime local) {
  // The time counts in days of 1440 minutes, so 0.5 is minute 720. The starting minute_ of -1
  // matches no time from day 0 on, so the first call asks the system.
  double minute = std::floor(local * 1440.0);
  if (minute != minute_) {
    minute_ = minute;
    offset_ = plat::UtcOffsetMinutes(local);
  }
  return offset_;
}

const char* StatusText(RecordingStatus status) {
  switch (status) {
    case RecordingStatus::Recording:
      // SensorTail's availability template compares with this exact word; a change here alone
      // would show the sensors as offline.
      return "recording";
    case RecordingStatus::WaitingForDevice:
      return "waiting for device";
    case RecordingStatus::Stopped:
      break;
  }
  return "stopped";
}

std::string StatusMessage(RecordingStatus status, const std::string& why) {
  return why.empty() ? StatusText(status) : StatusText(status) + (": " + why);
}

std::string TopicLevel(const std::string& text) {
  std::string level = text;
  // "+" and "#" are wildcards in MQTT and "/" would start another level. The cast keeps UTF-8
  // bytes, as in Quoted.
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
  // Starts with a comma and closes both the device and the whole config, so a caller passes an
  // object still open and adds nothing after it. The same identifier in each config groups the
  // sensors under one device.
  const std::string id = DiscoveryId(topic);
  return ",\"availability_topic\":" + Quoted(topic + "/status") +
         ",\"availability_template\":\"{{ 'online' if value == 'recording' else 'offline' }}\","
         "\"device\":{\"identifiers\":[" +
         Quoted(id) + "],\"name\":" + Quoted("Tavrolin " + topic) +
         ",\"manufacturer\":\"Tavrolin\",\"model\":\"Mains frequency recorder\"}}";
}
}  // namespace

std::string DiscoveryMessage(const std::string& topic) {
  // The id alone names the device; the suffix keeps this sensor's unique_id apart from those of
  // the analysis sensors.
  const std::string id = DiscoveryId(topic);
  return "{\"name\":\"Mains frequency\",\"unique_id\":" + Quoted(id + "_frequency") +
         ",\"state_topic\":" + Quoted(topic + "/frequency") +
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
  // Any other name gets the texts of the event sensor.
  const bool gridTime = sensor == "gridtime";
  // State and attributes share one topic: the template picks a single field as the state, and the
  // whole JSON object supplies the attributes.
  return std::string("{\"name\":") +
         (gridTime ? "\"Grid time deviation\"" : "\"Last frequency event\"") +
         ",\"unique_id\":" + Quoted(id + "_" + sensor) +
         ",\"state_topic\":" + Quoted(topic + "/" + sensor) +
         ",\"json_attributes_topic\":" + Quoted(topic + "/" + sensor) +
         (gridTime ? ",\"value_template\":\"{{ value_json.deviation_s }}\","
                     "\"unit_of_measurement\":\"s\",\"state_class\":\"measurement\","
                     "\"suggested_display_precision\":3"
                   : ",\"value_template\":\"{{ value_json.delta_mhz }}\","
                     "\"unit_of_measurement\":\"mHz\",\"icon\":\"mdi:sine-wave\"") +
         SensorTail(topic);
}

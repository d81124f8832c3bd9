// The messages a recorder publishes: each accepted value as JSON, its state as a word,
// and Home Assistant's discovery config for the sensor.
#pragma once

#include <string>

#include "live/recordingobserver.h"
#include "platform/datetime.h"

// {"time":"2024-03-15T14:03:27.250+01:00","frequency_hz":49.988,"period_us":20005}: the
// moment the line ended in local time with its offset from UTC (minutes), Hz to three
// decimals, the value text as the integer it is.
std::string FrequencyMessage(plat::TDateTime when, int utcOffsetMinutes, const std::string& value,
                             double frequency);

// The local zone's offset at a moment, asked of the system once a local minute: the
// zone's rules change the offset only at the start of a minute.
class OffsetCache {
 public:
  int At(plat::TDateTime local);

 private:
  double minute_ = -1;
  int offset_ = 0;
};

// "recording", "waiting for device", "stopped".
const char* StatusText(RecordingStatus status);
// The status as published: its text, and why when the recording ended by itself
// ("stopped: the other end of /dev/pts/4 closed; ...").
std::string StatusMessage(RecordingStatus status, const std::string& why);
// The state once the recorder is gone, as said at its end or by the broker for it.
inline constexpr char kOfflineText[] = "offline";

// `text` as one topic level: "/", "+", "#" and control characters become "_".
std::string TopicLevel(const std::string& text);

// "homeassistant/sensor/<id>/frequency/config", the id made of `topic`.
std::string DiscoveryTopic(const std::string& topic);
// The sensor on <topic>/frequency: unit Hz, device class frequency, available while the
// status says "recording".
std::string DiscoveryMessage(const std::string& topic);
// The sensors of the live grid analysis, `sensor` "gridtime" (the deviation in s, on
// <topic>/gridtime) or "event" (the last event's change in mHz, its fields as attributes,
// on <topic>/event): "homeassistant/sensor/<id>/<sensor>/config" and its config.
std::string AnalysisDiscoveryTopic(const std::string& topic, const std::string& sensor);
std::string AnalysisDiscoveryMessage(const std::string& topic, const std::string& sensor);

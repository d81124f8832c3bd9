// The MQTT side of what a recorder publishes: its topics, and Home Assistant's discovery
// config for its sensors. The messages themselves are the program's (formats/messages.h).
#pragma once

#include <string>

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

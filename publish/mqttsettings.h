// What publishing to an MQTT broker needs: from the settings file's section "MQTT" or
// the windowless recorder's options. The password itself is never kept in the settings:
// only the path of the file that holds it.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "platform/inifile.h"

struct MqttOptions {
  bool enabled = false;
  std::string host;
  int port = 1883;
  // Values go to <topic>/frequency, the state to <topic>/status; the settings leave it
  // empty for DefaultTopic of the device recorded.
  std::string topic;
  std::string user;
  std::string passwordFile;
  std::string caFile;      // TLS to the broker when set
  bool discovery = false;  // a Home Assistant discovery config for the sensor

  // Not in the settings file; tests choose their own.
  size_t queueCapacity = 4096;  // values kept while the broker is away: a minute of the line
  int keepAliveSeconds = 30;    // also how long a connection attempt may go unanswered
  std::chrono::milliseconds firstRetry{1000};  // the wait after a failed attempt, doubled
  std::chrono::milliseconds lastRetry{30000};  // each time up to this
  std::chrono::milliseconds finishWait{2000};  // for queued values and "offline" at the end
};

// "tavrolin/<host name>/<device>": the machine's name and the device (its path below
// /dev, "/" as "_"), each a single topic level, so that two recorders on one machine
// never share a topic or a discovery id.
std::string DefaultTopic(const std::string& device);

// The section "MQTT": Enabled, Host, Port, Topic, User, PasswordFile, CAFile, Discovery.
// A missing or empty Topic is left empty: the device's DefaultTopic.
MqttOptions ReadMqttSettings(const plat::IniFile& ini);

// "host", "host:port" or "[v6 address]:port"; false for anything else (an empty host, a
// port that is not 1 to 65535).
bool ParseBrokerAddress(const std::string& text, std::string& host, int& port);

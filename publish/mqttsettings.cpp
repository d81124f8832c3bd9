/*
 * Turns the MQTT section, a device path or a broker address into the values publishing starts
 * from. The functions share no state. ReadMqttSettings passes on what it reads without checking
 * ranges, whereas ParseBrokerAddress checks the port through ParsePort.
 */
#include "publish/mqttsettings.h"

#include <iterator>

#include "platform/sysinfo.h"
#include "publish/mqttmessages.h"

namespace {
constexpr char kSection[] = "MQTT";

bool ParsePort(const std::string& text, int& port) {
  // Five digits at most keep std::stoi from overflowing; signs and spaces, which it would accept,
  // are refused.
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  port = std::stoi(text);
  return port >= 1 && port <= 65535;
}
}  // namespace

std::string DefaultTopic(const std::string& device) {
  std::string name = plat::HostName();
  std::string port = device;
  for (const char* prefix : {"/dev/", "\\\\.\\"})  // /dev/ttyUSB0, \\.\COM12
    if (port.rfind(prefix, 0) == 0) port.erase(0, std::char_traits<char>::length(prefix));
  // Other absolute paths lose their first slash too, so "/opt/tty" becomes "opt_tty", not
  // "_opt_tty".
  if (!port.empty() && port[0] == '/') port.erase(0, 1);
  return "tavrolin/" + TopicLevel(name.empty() ? "unnamed" : name) + "/" +
         TopicLevel(port.empty() ? "unnamed" : port);
}

MqttOptions ReadMqttSettings(const plat::IniFile& ini) {
  MqttOptions o;
  o.enabled = ini.ReadBool(kSection, "Enabled", false);
  o.host = ini.ReadString(kSection, "Host", "");
  o.port = ini.ReadInteger(kSection, "Port", 1883);
  o.topic = ini.ReadString(kSection, "Topic", "");
  o.user = ini.ReadString(kSection, "User", "");
  o.passwordFile = ini.ReadString(kSection, "PasswordFile", "");
  o.caFile = ini.ReadString(kSection, "CAFile", "");
  o.discovery = ini.ReadBool(kSection, "Discovery", false);
  return o;
}

bool ParseBrokerAddress(const std::string& text, std::string& host, int& port) {
  std::string h = text, p;
  if (!text.empty() && text[0] == '[') {
    size_t close = text.find(']');
    if (close == std::string::npos) return false;
    // In "[::1]:8883" the bracket closes at index 4, so three characters, "::1", are the host.
    h = text.substr(1, close - 1);
    std::string rest = text.substr(close + 1);
    if (!rest.empty()) {
      if (rest[0] != ':') return false;
      p = rest.substr(1);
      if (p.empty()) return false;
    }
  } else if (size_t colon = text.find(':'); colon != std::string::npos) {
    if (text.find(':', colon + 1) != std::string::npos) return false;  // bare v6 needs brackets
    h = text.substr(0, colon);
    p = text.substr(colon + 1);
    if (p.empty()) return false;
  }
  // An empty p means no colon was given, since "host:" has already failed; 1883 then stands.
  int number = 1883;
  if (h.empty() || (!p.empty() && !ParsePort(p, number))) return false;
  // Set only after every check, so a failure leaves the caller's host and port unchanged.
  host = h;
  port = number;
  return true;
}

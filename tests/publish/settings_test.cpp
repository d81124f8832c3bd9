/*
 * Checks how the [MQTT] section of an ini file becomes MqttOptions, how a device name becomes a
 * default topic, and how a broker address splits into host and port. The tests on the section
 * write an ini file into a temporary folder of their own, so they share no state. Two tables drive
 * the topic and address checks, and each row is named in its failure message.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/inifile.h"
#include "platform/sysinfo.h"
#include "publish/mqttmessages.h"
#include "publish/mqttsettings.h"
#include "tests/support/tempdir.h"

namespace {

TEST(MqttSettings, OffAndDefaultsWithoutTheSection) {
  TempDir dir;
  dir.Write("Tavrolin.Ini", "[Values]\r\nXMax=2\r\n");
  MqttOptions o = ReadMqttSettings(plat::IniFile(dir.File("Tavrolin.Ini")));
  EXPECT_FALSE(o.enabled);
  EXPECT_EQ(o.host, "");
  EXPECT_EQ(o.port, 1883);
  EXPECT_EQ(o.topic, "");  // the default of the device recorded
  EXPECT_EQ(o.user, "");
  EXPECT_EQ(o.passwordFile, "");
  EXPECT_EQ(o.caFile, "");
  EXPECT_FALSE(o.discovery);
}

TEST(MqttSettings, EveryKeyOfTheSection) {
  TempDir dir;
  // Section and key names match in any case, here "mqtt" and "enabled", and the blanks around
  // "Host = broker.lan " are not part of the value.
  dir.Write("Tavrolin.Ini",
            "[mqtt]\r\nenabled=1\r\nHost = broker.lan \r\nPort=8883\r\nTopic=grid/hall\r\n"
            "User=meter\r\nPasswordFile=/etc/tavrolin/mqtt.pw\r\nCAFile=/etc/ssl/ca.pem\r\n"
            "Discovery=1\r\n");
  MqttOptions o = ReadMqttSettings(plat::IniFile(dir.File("Tavrolin.Ini")));
  EXPECT_TRUE(o.enabled);
  EXPECT_EQ(o.host, "broker.lan");
  EXPECT_EQ(o.port, 8883);
  EXPECT_EQ(o.topic, "grid/hall");
  EXPECT_EQ(o.user, "meter");
  EXPECT_EQ(o.passwordFile, "/etc/tavrolin/mqtt.pw");
  EXPECT_EQ(o.caFile, "/etc/ssl/ca.pem");
  EXPECT_TRUE(o.discovery);
}

TEST(MqttSettings, EmptyTopicTakesTheDefault) {
  TempDir dir;
  dir.Write("Tavrolin.Ini", "[MQTT]\nTopic=\n");
  EXPECT_EQ(ReadMqttSettings(plat::IniFile(dir.File("Tavrolin.Ini"))).topic, "");
}

// Two recorders on one machine never share the default topic, nor the discovery id
// made from it.
TEST(MqttSettings, DefaultTopicCarriesTheDevice) {
  // The device part loses a leading "/dev/", "\\.\" or "/", and each further slash becomes "_" so
  // that it stays one topic level. "+" and "#" are MQTT wildcards, not allowed in a topic
  // published to, so "/tmp/pty+#" ends as "tmp_pty__".
  const std::string host = "tavrolin/" + plat::HostName() + "/";
  struct Case {
    const char* device;
    std::string topic;
  } cases[] = {
      {"/dev/ttyUSB0", host + "ttyUSB0"},
      {"/dev/ttyUSB1", host + "ttyUSB1"},
      {"/dev/serial/by-id/usb-FTDI_A1-if00-port0", host + "serial_by-id_usb-FTDI_A1-if00-port0"},
      {"Com3", host + "Com3"},
      {"\\\\.\\COM12", host + "COM12"},
      {"/tmp/pty+#", host + "tmp_pty__"},
  };
  for (const Case& c : cases) EXPECT_EQ(DefaultTopic(c.device), c.topic) << c.device;
  EXPECT_NE(DiscoveryTopic(DefaultTopic("/dev/ttyUSB0")),
            DiscoveryTopic(DefaultTopic("/dev/ttyUSB1")));
}

// Writing the settings the window keeps leaves the section as the user wrote it.
TEST(MqttSettings, WritingOtherSectionsLeavesItUntouched) {
  TempDir dir;
  // The remark, the uneven blanks around "=" and the lower-case key would all show a section that
  // was parsed and written anew.
  const std::string section =
      "[MQTT]\r\n; the broker in the cellar\r\nEnabled = 1\r\nhost=10.0.0.5\r\n"
      "PasswordFile=pw.txt\r\n\r\n";
  dir.Write("Tavrolin.Ini", section + "[Values]\r\nXMax=2\r\n");
  plat::IniFile ini(dir.File("Tavrolin.Ini"));
  ini.WriteInteger("Values", "XMax", 5);
  // A section not yet in the file is appended at its end, whereas XMax above is replaced in place.
  ini.WriteInteger("Com", "Port", 3);
  EXPECT_EQ(dir.Read("Tavrolin.Ini"), section + "[Values]\r\nXMax=5\r\n[Com]\r\nPort=3\r\n");
}

// For rows with ok false, host and port are only fillers and are not compared.
struct AddressCase {
  const char* text;
  bool ok;
  const char* host;
  int port;
};

// Without a port, 1883 applies; a given one must lie in 1 to 65535. An IPv6 address needs
// brackets, since its own colons could not be told from the one before the port.
const AddressCase kAddresses[] = {
    {"broker.lan", true, "broker.lan", 1883},
    {"broker.lan:8883", true, "broker.lan", 8883},
    {"10.0.0.5:1", true, "10.0.0.5", 1},
    {"[::1]", true, "::1", 1883},
    {"[fd00::5]:65535", true, "fd00::5", 65535},
    {"", false, "", 0},
    {":1883", false, "", 0},
    {"broker:", false, "", 0},
    {"broker:0", false, "", 0},
    {"broker:65536", false, "", 0},
    {"broker:18x3", false, "", 0},
    {"broker:-1", false, "", 0},
    {"fd00::5", false, "", 0},
    {"[fd00::5", false, "", 0},
    {"[fd00::5]1883", false, "", 0},
};

TEST(MqttSettings, BrokerAddress) {
  for (const AddressCase& c : kAddresses) {
    // Start values that no row expects: a refused address must leave the host as it was, and an
    // accepted one must set both.
    std::string host = "untouched";
    int port = -7;
    EXPECT_EQ(ParseBrokerAddress(c.text, host, port), c.ok) << c.text;
    if (!c.ok) {
      EXPECT_EQ(host, "untouched") << c.text;
      continue;
    }
    EXPECT_EQ(host, c.host) << c.text;
    EXPECT_EQ(port, c.port) << c.text;
  }
}

}  // namespace

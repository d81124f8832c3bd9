/*
 * Feeds argument lists straight to ParseRecordOptions and checks the resulting fields or the
 * message of the UsageError, then checks the help text. Messages are compared whole, so a change
 * of wording in the parser has to be made here too. The folders and password files named need not
 * exist, since the parser only stores their paths.
 */
#include "tools/recorder/options.h"

#include <gtest/gtest.h>

#include "platform/sysinfo.h"

namespace {

// Good and bad command lines share one table. A case with an empty error must parse; another must
// raise exactly that message, and its port and dir are not looked at.
TEST(RecordOptions, CommandLines) {
  struct Case {
    std::vector<std::string> args;
    std::string port, dir, error;
    // Cases that leave this out get false.
    bool help = false;
  } cases[] = {
      {{"/dev/ttyUSB0"}, "/dev/ttyUSB0", "", ""},
      {{"/dev/ttyUSB0", "--dir", "/var/lib/tavrolin"}, "/dev/ttyUSB0", "/var/lib/tavrolin", ""},
      {{"--dir=/tmp/logs", "Com3"}, "Com3", "/tmp/logs", ""},
      {{"--help"}, "", "", "", true},
      {{"/dev/ttyUSB0", "--help"}, "", "", "", true},
      {{"-h"}, "", "", "", true},
      {{}, "", "", "no port given"},
      {{"--dir", "/tmp"}, "", "", "no port given"},
      {{"/dev/ttyUSB0", "--dir"}, "", "", "--dir needs a FOLDER"},
      {{"/dev/ttyUSB0", "--dir="}, "", "", "--dir needs a FOLDER"},
      {{"/dev/ttyUSB0", "--rate", "1"}, "", "", "unknown option --rate"},
      {{"/dev/ttyUSB0", "-d"}, "", "", "unknown option -d"},
      {{"/dev/ttyUSB0", "--help=yes"}, "", "", "--help takes no value"},
      {{"/dev/ttyUSB0", "/dev/ttyUSB1"},
       "",
       "",
       "one port only, not /dev/ttyUSB0 and /dev/ttyUSB1"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    // Names the arguments of the case in a failure, as the cases run in one loop.
    SCOPED_TRACE(line);
    try {
      RecordOptions o = ParseRecordOptions(c.args);
      // Fails when a line that should have been refused was parsed.
      EXPECT_EQ(c.error, "");
      EXPECT_EQ(o.port, c.port);
      EXPECT_EQ(o.dir, c.dir);
      EXPECT_EQ(o.help, c.help);
    } catch (const UsageError& e) {
      // Also fails when a good line was refused, because its expected error is empty.
      EXPECT_EQ(e.what(), c.error);
    }
  }
}

// Mixes "--name value" and "--name=value", so both forms are covered along with the fields they
// fill.
TEST(RecordOptions, Publishing) {
  RecordOptions o =
      ParseRecordOptions({"/dev/ttyUSB0", "--mqtt", "broker.lan:8883", "--topic", "grid/hall",
                          "--mqtt-user=meter", "--mqtt-password-file", "/etc/tavrolin/pw",
                          "--mqtt-cafile", "/etc/ssl/ca.pem", "--mqtt-discovery"});
  EXPECT_TRUE(o.mqtt.enabled);
  EXPECT_EQ(o.mqtt.host, "broker.lan");
  EXPECT_EQ(o.mqtt.port, 8883);
  EXPECT_EQ(o.mqtt.topic, "grid/hall");
  EXPECT_EQ(o.mqtt.user, "meter");
  EXPECT_EQ(o.mqtt.passwordFile, "/etc/tavrolin/pw");
  EXPECT_EQ(o.mqtt.caFile, "/etc/ssl/ca.pem");
  EXPECT_TRUE(o.mqtt.discovery);

  RecordOptions plain = ParseRecordOptions({"/dev/ttyUSB0", "--mqtt", "broker.lan"});
  EXPECT_EQ(plain.mqtt.port, 1883);
  // The host name is asked for at run time because it differs between machines. Of the port
  // "/dev/ttyUSB0" only "ttyUSB0" goes into the topic.
  EXPECT_EQ(plain.mqtt.topic, "tavrolin/" + plat::HostName() + "/ttyUSB0");
  EXPECT_FALSE(plain.mqtt.discovery);
  // The default topic is filled in here as well and must not be taken for a publishing option
  // without --mqtt.
  EXPECT_FALSE(ParseRecordOptions({"/dev/ttyUSB0"}).mqtt.enabled);

  // 99999 lies above 65535, the highest TCP port. The last two cases give a publishing option
  // without a broker, once with a value and once as a switch.
  struct Case {
    std::vector<std::string> args;
    std::string error;
  } bad[] = {
      {{"/dev/ttyUSB0", "--mqtt", "broker.lan:99999"},
       "--mqtt needs HOST or HOST:PORT, not broker.lan:99999"},
      {{"/dev/ttyUSB0", "--mqtt"}, "--mqtt needs a HOST[:PORT]"},
      {{"/dev/ttyUSB0", "--topic", "grid/hall"}, "the publishing options need --mqtt HOST"},
      {{"/dev/ttyUSB0", "--mqtt-discovery"}, "the publishing options need --mqtt HOST"},
  };
  for (const Case& c : bad) {
    try {
      ParseRecordOptions(c.args);
      // Reached only when nothing was raised; the loop then goes on to the next case.
      ADD_FAILURE() << c.error;
    } catch (const UsageError& e) {
      EXPECT_EQ(e.what(), c.error);
    }
  }
}

TEST(RecordOptions, HelpListsEveryOption) {
  std::string usage = RecordUsage();
  // With position 0, rfind tests whether the text starts with this.
  EXPECT_EQ(usage.rfind("Usage: tavrolin-record PORT", 0), 0u);
  // The two spaces in front look for the entry in the option list, not a mention in the prose such
  // as "With --mqtt every".
  for (const OptionEntry& option : RecordOptionEntries())
    EXPECT_NE(usage.find("  " + option.name), std::string::npos) << option.name;
}

}  // namespace

TEST(RecordOptions, WebPage) {
  // A port alone keeps the loopback address, so no password file is needed.
  RecordOptions local = ParseRecordOptions({"/dev/ttyUSB0", "--http", "8080"});
  EXPECT_TRUE(local.http.enabled);
  EXPECT_EQ(local.http.address, "127.0.0.1");
  EXPECT_EQ(local.http.port, 8080);
  // Accepted only because a password file comes with it; the first bad case below shows an outside
  // address refused without one.
  RecordOptions lan = ParseRecordOptions(
      {"/dev/ttyUSB0", "--http=0.0.0.0:80", "--http-password-file", "/etc/tavrolin/web"});
  EXPECT_EQ(lan.http.address, "0.0.0.0");
  EXPECT_EQ(lan.http.port, 80);
  EXPECT_EQ(lan.http.passwordFile, "/etc/tavrolin/web");
  EXPECT_FALSE(ParseRecordOptions({"/dev/ttyUSB0"}).http.enabled);

  // "localhost:8080" is refused because the address has to be a numeric IPv4 one, not a host name.
  struct Case {
    std::vector<std::string> args;
    std::string error;
  } bad[] = {
      {{"/dev/ttyUSB0", "--http", "192.168.1.5:8080"},
       "--http 192.168.1.5:8080 is reached from other machines: give --http-password-file too"},
      {{"/dev/ttyUSB0", "--http-password-file", "/etc/tavrolin/web"},
       "--http-password-file needs --http PORT"},
      {{"/dev/ttyUSB0", "--http", "localhost:8080"},
       "--http needs PORT or IPv4-ADDRESS:PORT, not localhost:8080"},
      {{"/dev/ttyUSB0", "--http"}, "--http needs a [ADDRESS:]PORT"},
  };
  for (const Case& c : bad) {
    try {
      ParseRecordOptions(c.args);
      ADD_FAILURE() << c.error;
    } catch (const UsageError& e) {
      EXPECT_EQ(e.what(), c.error);
    }
  }
}

#include "tools/recorder/options.h"

#include <gtest/gtest.h>

namespace {

TEST(RecordOptions, CommandLines) {
  struct Case {
    std::vector<std::string> args;
    std::string port, dir, error;
    bool help = false;
  } cases[] = {
      {{"/dev/ttyUSB0"}, "/dev/ttyUSB0", "", ""},
      {{"/dev/ttyUSB0", "--dir", "/var/lib/tavrolin"}, "/dev/ttyUSB0", "/var/lib/tavrolin", ""},
      {{"--dir=/tmp/logs", "Com3"}, "Com3", "/tmp/logs", ""},
      {{"--help"}, "", "", "", true},
      {{"/dev/ttyUSB0", "--help"}, "", "", "", true},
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
    SCOPED_TRACE(line);
    try {
      RecordOptions o = ParseRecordOptions(c.args);
      EXPECT_EQ(c.error, "");
      EXPECT_EQ(o.port, c.port);
      EXPECT_EQ(o.dir, c.dir);
      EXPECT_EQ(o.help, c.help);
    } catch (const UsageError& e) {
      EXPECT_EQ(e.what(), c.error);
    }
  }
}

TEST(RecordOptions, HelpListsEveryOption) {
  std::string usage = RecordUsage();
  EXPECT_EQ(usage.rfind("Usage: tavrolin-record PORT", 0), 0u);
  for (const OptionSpec& spec : RecordOptionSpecs())
    EXPECT_NE(usage.find("  " + spec.name), std::string::npos) << spec.name;
}

}  // namespace

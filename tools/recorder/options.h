// The command line of tavrolin-record: PORT [--dir FOLDER] [--mqtt HOST[:PORT] ...]
// [--http [ADDRESS:]PORT ...] [--help] [--version]. The options are a table, so that one
// more is one more entry.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "publish/mqttsettings.h"
#include "tools/web/httpoptions.h"

struct RecordOptions {
  std::string port;       // the device name, as the window's port field takes it
  std::string dir;        // where the logs go; "" for the current folder
  MqttOptions mqtt;       // enabled by --mqtt
  web::HttpOptions http;  // enabled by --http
  bool help = false;
  bool version = false;
};

// One option: a switch ("--help"), or one that takes a value ("--dir FOLDER", also
// written "--dir=FOLDER").
struct OptionEntry {
  std::string name;       // with its dashes
  std::string valueName;  // "" for a switch
  std::string help;       // one line for --help
  std::function<void(RecordOptions&, const std::string&)> apply;
};

// The options the recorder knows, in the order --help lists them.
const std::vector<OptionEntry>& RecordOptionEntries();

class UsageError : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Parses the arguments after the program's name. Raises UsageError with a message that
// names the fault: an unknown option, a value missing, no port or more than one, a
// broker address that is none, a publishing option without --mqtt, a web address that
// is none or that other machines reach without a password file.
RecordOptions ParseRecordOptions(const std::vector<std::string>& args);

// What --help prints.
std::string RecordUsage();

/*
 * Turns the recorder's arguments into RecordOptions and writes its help text, both from one table
 * of options. ParseRecordOptions walks the arguments and gives those with a dash to TakeOption,
 * which finds the entry, checks its value and lets the entry's own function store it. Rules
 * between options are checked only after the walk, because the options may come in any order. A
 * fault leaves as a UsageError, so a caller never gets half-checked options.
 */
#include "tools/recorder/options.h"

#include <algorithm>

namespace {

// Names must match in full; shortened ones are not found. The pointer leads into the static table
// and stays valid after the call; it is null for an unknown name.
const OptionEntry* Find(const std::string& name) {
  for (const OptionEntry& option : RecordOptionEntries())
    if (option.name == name) return &option;
  return nullptr;
}

// Takes the option at args[i] (and its value), moving i past what it used.
void TakeOption(const std::vector<std::string>& args, size_t& i, RecordOptions& o) {
  std::string name = args[i], value;
  // The first '=' divides, so a value may hold more of them: "--topic=a=b" gives the name
  // "--topic" and the value "a=b".
  size_t eq = name.find('=');
  bool inlineValue = eq != std::string::npos;
  if (inlineValue) {
    // The value must be copied out before the name is cut, since both come from the same string.
    value = name.substr(eq + 1);
    name.resize(eq);
  }
  // Replaced after the split, so that the short form shares the entry of --help and its checks:
  // "-h=x" is refused because --help takes no value.
  if (name == "-h") name = "--help";
  const OptionEntry* option = Find(name);
  if (!option) throw UsageError("unknown option " + name);
  // The sign alone counts for a switch: "--help=" is refused although nothing follows it.
  if (option->valueName.empty()) {
    if (inlineValue) throw UsageError(name + " takes no value");
  } else if (!inlineValue) {
    if (i + 1 >= args.size()) throw UsageError(name + " needs a " + option->valueName);
    // Moving i here keeps the caller's loop from reading the value as a port or an option. The
    // value is taken as it stands, even with a dash in front: "--topic --http" makes "--http" the
    // topic.
    value = args[++i];
  }
  // Catches both "--dir=" and an empty argument after "--dir". The later checks rely on it: an
  // empty text among the options means that the option was not given.
  if (!option->valueName.empty() && value.empty())
    throw UsageError(name + " needs a " + option->valueName);
  option->apply(o, value);
}

}  // namespace

// Built at the first call and kept to the end of the program, so pointers and references to
// entries stay good. An option given twice is applied twice, and for those that store a text the
// last one wins.
const std::vector<OptionEntry>& RecordOptionEntries() {
  static const std::vector<OptionEntry> entries = {
      {"--dir", "FOLDER", "write the logs into FOLDER (default: the current folder)",
       [](RecordOptions& o, const std::string& v) { o.dir = v; }},
      {"--mqtt", "HOST[:PORT]", "publish each value to the MQTT broker too (port 1883)",
       [](RecordOptions& o, const std::string& v) {
         // The parser writes straight into host and port; the text is kept only for the message
         // when it is refused.
         if (!ParseBrokerAddress(v, o.mqtt.host, o.mqtt.port))
           throw UsageError("--mqtt needs HOST or HOST:PORT, not " + v);
         o.mqtt.enabled = true;
       }},
      {"--topic", "TOPIC", "topic of the values and state (tavrolin/<host name>/<device>)",
       [](RecordOptions& o, const std::string& v) { o.mqtt.topic = v; }},
      {"--mqtt-user", "USER", "log in to the broker as USER",
       [](RecordOptions& o, const std::string& v) { o.mqtt.user = v; }},
      {"--mqtt-password-file", "FILE", "read the broker password from FILE (first line)",
       [](RecordOptions& o, const std::string& v) { o.mqtt.passwordFile = v; }},
      {"--mqtt-cafile", "FILE", "TLS to the broker, trusting the CAs in FILE",
       [](RecordOptions& o, const std::string& v) { o.mqtt.caFile = v; }},
      {"--mqtt-discovery", "", "announce the sensor to Home Assistant",
       [](RecordOptions& o, const std::string&) { o.mqtt.discovery = true; }},
      {"--http", "[ADDRESS:]PORT", "serve a web page at ADDRESS (127.0.0.1):PORT",
       [](RecordOptions& o, const std::string& v) {
         if (!web::ParseHttpAddress(v, o.http.address, o.http.port))
           throw UsageError("--http needs PORT or IPv4-ADDRESS:PORT, not " + v);
         o.http.enabled = true;
       }},
      {"--http-password-file", "FILE", "the web page asks for user tavrolin and this password",
       [](RecordOptions& o, const std::string& v) { o.http.passwordFile = v; }},
      {"--help", "", "show this text and exit (also -h)",
       [](RecordOptions& o, const std::string&) { o.help = true; }},
      {"--version", "", "show the version and exit",
       [](RecordOptions& o, const std::string&) { o.version = true; }},
  };
  return entries;
}

RecordOptions ParseRecordOptions(const std::vector<std::string>& args) {
  RecordOptions o;
  std::vector<std::string> ports;
  for (size_t i = 0; i < args.size(); ++i) {
    // A lone "-" or an empty argument counts as a port, not as an option. There is no "--" to end
    // the options: it is looked up like the others and is unknown.
    if (args[i].size() > 1 && args[i][0] == '-')
      TakeOption(args, i, o);
    else
      ports.push_back(args[i]);
  }
  // Help and version need no port, so they return before the checks below, with `port` still
  // empty. A faulty option anywhere on the line has already raised its error by then, even beside
  // --help.
  if (o.help || o.version) return o;
  if (ports.empty()) throw UsageError("no port given");
  if (ports.size() > 1) throw UsageError("one port only, not " + ports[0] + " and " + ports[1]);
  o.port = ports[0];
  const MqttOptions& m = o.mqtt;
  // "--topic x --mqtt host" and the reverse order are both accepted, since this looks at the
  // finished options. A new option that only makes sense with the broker has to be added to this
  // condition.
  if (!m.enabled && (!m.topic.empty() || !m.user.empty() || !m.passwordFile.empty() ||
                     !m.caFile.empty() || m.discovery))
    throw UsageError("the publishing options need --mqtt HOST");
  if (!o.http.enabled && !o.http.passwordFile.empty())
    throw UsageError("--http-password-file needs --http PORT");
  // Without a password file only a loopback address is accepted, so that the page is not opened to
  // other machines by oversight.
  if (o.http.enabled && o.http.passwordFile.empty() && !web::IsLoopback(o.http.address))
    throw UsageError("--http " + o.http.address + ":" + std::to_string(o.http.port) +
                     " is reached from other machines: give --http-password-file too");
  // Must stay below the check for --mqtt, which takes a filled topic as a sign that --topic was
  // given: set earlier, the default would make every run without --mqtt fail. It also needs the
  // port stored above.
  if (o.mqtt.topic.empty()) o.mqtt.topic = DefaultTopic(o.port);
  return o;
}

// What names a port, and what ends the program, on this system.
#ifdef _WIN32
const char* const kPortNames = "(COM1,\nCOM2, ...)";
const char* const kStopRequests = "Ctrl+C, Ctrl+Break or closing the console";
#else
// The line breaks fit the place in RecordUsage where this goes in, after "on PORT " and before "
// without a window"; a change of wording there or here shifts the wrapping.
const char* const kPortNames =
    "(a device path such\n"
    "as /dev/ttyUSB0 or /dev/serial/by-id/..., or Com1 ... Com9 for /dev/ttyS0 ...\n"
    "/dev/ttyS8)";
const char* const kStopRequests = "Ctrl+C, SIGTERM or SIGHUP";
#endif

std::string RecordUsage() {
  std::string text =
      "Usage: tavrolin-record PORT [options]\n"
      "\n"
      "Records the mains frequency from the measuring device on PORT " +
      std::string(kPortNames) +
      " without a window: 4800 baud, 8 data bits, no parity, one stop bit.\n"
      "Every accepted value goes into NetzLog_yyyymmdd_hhmmss.txt, a new log at every\n"
      "change of date, as the window writes them. Beside each log its time marks\n"
      "(NetzLog_yyyymmdd_hhmmss.marks) say when values were received, so that\n"
      "tavrolin-tool places every value at its true time. A step of the clock is\n"
      "printed once (\"clock stepped by +2 h 0 min 3.2 s\"); one over midnight or back\n"
      "before the log's start begins a new log. While the system says the clock is not\n"
      "synchronised, that is said; recording never waits for it.\n"
      "\n"
      "A device that goes away is looked for every second; recording goes on in a new\n"
      "log once its name leads to it again. A pseudo-terminal named by its number\n"
      "(/dev/pts/N) never comes back: that number goes to the next terminal opened, so\n"
      "its loss ends the recording. A disk that fills up costs whole values, which are counted\n"
      "and reported. What was received reaches the system within a second and the disk\n"
      "within a minute. " +
      std::string(kStopRequests) +
      " ends the recording after writing the log.\n"
      "Events (opened, lost, back, new log, write errors, the clock) are printed on\n"
      "standard error.\n"
      "\n"
      "With --mqtt every accepted value is also published to TOPIC/frequency as JSON\n"
      "(QoS 1), the recorder's state to TOPIC/status (retained, \"offline\" at the end or\n"
      "when the connection breaks) and what it says of its clock to TOPIC/clock\n"
      "(retained). Recording never waits for the broker: while it is\n"
      "away the newest values are kept for it, older ones dropped and counted, and each\n"
      "outage is printed once when it begins and once when publishing resumes, with the\n"
      "values dropped; values not acknowledged are sent again, and what the broker never\n"
      "took is printed at the end. The password is read from its file and is never printed.\n"
      "\n"
      "With --http the recorder serves a page of its own: the frequency now, the state and\n"
      "today's chart at /, the logs of its folder at /logs. It listens on 127.0.0.1 unless\n"
      "another address is given; one that other machines reach needs a password file\n"
      "(user tavrolin). Port 0 takes a free port, printed at the start.\n"
      "\n"
      "Options:\n";
  // The left column of one entry. Measuring and printing both use it, so the width cannot differ
  // from what is printed.
  auto left = [](const OptionEntry& option) {
    return "  " + option.name + (option.valueName.empty() ? "" : " " + option.valueName);
  };
  // The widest left column is found first, then each one is padded to it plus two blanks. The
  // widest is "  --mqtt-password-file FILE" with 27 characters, so the help texts start after 29,
  // and "  --help" with 8 gets 21 blanks. No column is wider than `width`, so the unsigned
  // subtraction cannot wrap.
  size_t width = 0;
  for (const OptionEntry& option : RecordOptionEntries())
    width = std::max(width, left(option).size());
  for (const OptionEntry& option : RecordOptionEntries())
    text += left(option) + std::string(width + 2 - left(option).size(), ' ') + option.help + "\n";
  text +=
      "\n"
      "Exit status: 0 after a requested end, 1 when the port or the first log cannot be\n"
      "opened, 2 for a bad command line, 3 when the device cannot come back.\n";
  return text;
}

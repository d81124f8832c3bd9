/*
 * Turns the argument list into Options or a single error text. ParseOptions handles the plain
 * switches itself and looks up the others in a table of setters, each of which parses or checks
 * its value, stores it and returns an empty string when it is good. The first error ends the scan;
 * without one, CheckCombination judges the options together. A setter may store a value before
 * refusing it, so the options count only when the error is empty.
 */
#include "tools/simulator/options.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>

#include "tools/simulator/log_writer.h"

namespace sim {

namespace {

// strtod would turn an empty text into 0 without complaint, hence the first test. The end pointer
// catches trailing characters such as 1.5x, errno a value out of range such as 1e999, and isfinite
// the words inf and nan, which strtod accepts.
bool ParseReal(const std::string& text, double& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtod(text.c_str(), &end);
  return errno == 0 && *end == '\0' && std::isfinite(value);
}

bool ParseWhole(const std::string& text, int64_t& value) {
  // strtoull accepts a minus sign and wraps: -18446744073709551615 would come out as 1.
  if (text.empty() || text[0] == '-' || text[0] == '+') return false;
  char* end = nullptr;
  errno = 0;
  const unsigned long long parsed = std::strtoull(text.c_str(), &end, 10);
  // The limit keeps the cast in range: 9223372036854775807 passes, one more is refused.
  if (errno != 0 || *end != '\0' || parsed > INT64_MAX) return false;
  value = static_cast<int64_t>(parsed);
  return true;
}

// Unlike ParseWhole it uses the full 64 bits, so 18446744073709551615 is a valid seed.
bool ParseSeed(const std::string& text, uint64_t& value) {
  if (text.empty() || text[0] == '-' || text[0] == '+') return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtoull(text.c_str(), &end, 10);
  return errno == 0 && *end == '\0';
}

using Setter = std::function<std::string(Options&, const std::string&)>;

std::string SetRate(Options& o, const std::string& v) {
  if (v == "max") {
    o.rate = kMaxRate;
    return "";
  }
  if (!ParseReal(v, o.rate) || o.rate <= 0) return "--rate wants a positive number or max";
  // A little slack so that a rounded 68.57 is still taken.
  if (o.rate > kMaxRate * 1.0001)
    return "--rate is limited to " + std::to_string(kMaxRate) + " lines a second at 4800 baud";
  // 68.575 passes the slackened limit of about 68.578 and is cut back here to kMaxRate, about
  // 68.571; 68.6 was refused above.
  o.rate = std::min(o.rate, kMaxRate);
  return "";
}

std::string SetBad(Options& o, const std::string& v) {
  if (!ParseReal(v, o.bad) || o.bad < 0 || o.bad > 1)
    return "--bad wants a probability from 0 to 1";
  return "";
}

// Zero is refused because in count and close_after it stands for an option not given.
std::string SetPositive(int64_t& field, const char* name, const std::string& v) {
  if (!ParseWhole(v, field) || field == 0)
    return std::string(name) + " wants a whole number above 0";
  return "";
}

// The table also decides which options take a value. It is built on the first call and kept, so
// iterators from separate calls can be compared, as ParseOptions does.
const std::map<std::string, Setter>& ValueOptions() {
  static const std::map<std::string, Setter> setters = {
      {"--rate", SetRate},
      {"--bad", SetBad},
      {"--seed",
       [](Options& o, const std::string& v) {
         // Records that a seed was given, so that main does not draw one.
         o.seed_given = ParseSeed(v, o.seed);
         return o.seed_given ? "" : "--seed wants a whole number";
       }},
      {"--count",
       [](Options& o, const std::string& v) { return SetPositive(o.count, "--count", v); }},
      {"--close-after",
       [](Options& o, const std::string& v) {
         return SetPositive(o.close_after, "--close-after", v);
       }},
      {"--replug-after",
       [](Options& o, const std::string& v) {
         if (!ParseReal(v, o.replug_after) || o.replug_after <= 0)
           return "--replug-after wants a positive number of seconds";
         return "";
       }},
      {"--link",
       [](Options& o, const std::string& v) {
         o.link = v;
         return v.empty() ? "--link wants a path" : "";
       }},
      {"--write-log",
       [](Options& o, const std::string& v) {
         o.write_log = v;
         return v.empty() ? "--write-log wants a file name" : "";
       }},
      {"--start",
       [](Options& o, const std::string& v) {
         o.start = v;
         return IsValidStartText(v) ? "" : "--start wants \"dd.mm.yyyy hh:mm:ss\"";
       }},
      {"--lines",
       [](Options& o, const std::string& v) {
         return ParseWhole(v, o.lines) ? "" : "--lines wants a whole number";
       }},
  };
  return setters;
}

std::string CheckCombination(const Options& o) {
  // PlugIn passes the larger of the two to SendLines as its limit, which works because at least
  // one of them is 0.
  if (o.count > 0 && o.close_after > 0) return "use either --count or --close-after";
  if (o.write_log.empty() && (!o.start.empty() || o.lines >= 0))
    return "--start and --lines go with --write-log";
  if (o.replug_after > 0 && o.close_after == 0) return "--replug-after goes with --close-after";
  if (!o.write_log.empty() && (!o.link.empty() || o.replug_after > 0))
    return "--link and --replug-after go with the device, not --write-log";
  return "";
}

}  // namespace

ParseResult ParseOptions(const std::vector<std::string>& args) {
  ParseResult result;
  Options& o = result.options;
  // A repeated option overwrites the earlier value.
  for (size_t i = 0; i < args.size() && result.error.empty(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      o.help = true;
    } else if (arg == "--version") {
      o.version = true;
    } else if (arg == "--echo") {
      o.echo = true;
    } else if (arg == "--wait-reader") {
      o.wait_reader = true;
    } else if (auto it = ValueOptions().find(arg); it != ValueOptions().end()) {
      // The next argument is taken as the value whatever it looks like: --link --echo makes --echo
      // the path. As the last argument, the option has no value to take.
      if (i + 1 == args.size())
        result.error = arg + " wants a value";
      else
        result.error = it->second(o, args[++i]);
    } else {
      result.error = "unknown option " + arg;
    }
  }
  if (result.error.empty()) result.error = CheckCombination(o);
  return result;
}

// The defaults and limits quoted here are plain text: 68.57, 86400 and 3 s must be changed by hand
// together with kMaxRate, kLinesPerDay and kTakeBoundMs.
std::string UsageText() {
  return R"(Usage: tavrolin-sim [options]
Simulates Tavrolin's mains frequency meter on a pseudo-terminal: prints the terminal's
path on the first line (and a new one at each plug-in), then sends one period line
("20000" CR LF: microseconds of one mains cycle) at a time, 4800 baud 8N1.

  --rate R          lines a second, fractional allowed (default 1); max: 68.57, the
                    limit of 7 characters a line at 4800 baud
  --seed S          seed of the frequency wander and faults, for repeatable output
  --bad P           chance 0..1 of a faulty line: wrong length, a letter (12a45),
                    empty, 00000, or a jump of more than 1 Hz
  --count N         stop after N lines; then stay connected and silent until the
                    port is closed (or Ctrl-C), and exit
  --close-after N   after N lines pull the plug: close the terminal when the next
                    line would be due and the reader has taken the lines (at most
                    3 s more), and exit
  --replug-after S  with --close-after: S seconds after pulling the plug, plug in
                    again on a new terminal (its path printed as a new line), send
                    N more lines, and so on until Ctrl-C
  --link PATH       make PATH a symbolic link to the terminal, as udev names a USB
                    adapter: made anew at each plug-in, removed when the device is
                    unplugged or ends. Give the recorder PATH: a terminal's own
                    number (/dev/pts/5) is not opened again after a loss, since it
                    goes to the next terminal anyone opens
  --wait-reader     hold the first line until someone opens the port
  --echo            also print every line to standard error, marked when nobody
                    was listening or the line did not fit the buffer
  --write-log FILE  write a log file in the live log's form instead (header with
                    date and time, one period a line, CR LF), then exit
  --start "dd.mm.yyyy hh:mm:ss"   the log's header (default: now)
  --lines N         lines of the log after the header (default 86400, one day)
  -h, --help        this text
  --version         the version

Lines sent while nobody has the port open are lost, as on a real serial line;
what a closed port left unread is discarded before the next reader comes. PATH is
replaced only when it is a link to a terminal or to nothing (one left behind).
)";
}

}  // namespace sim

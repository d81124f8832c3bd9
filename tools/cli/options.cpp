#include "tools/cli/options.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <map>

#include "platform/datetime.h"
#include "platform/errors.h"
#include "platform/numtext.h"

namespace cli {

namespace {

constexpr int kMaxPixels = 10000;  // per side; a chart bigger than that is a typing error

bool ParseInt(const std::string& text, int lo, int hi, int& value) {
  const char* end = text.data() + text.size();
  const auto r = std::from_chars(text.data(), end, value);
  return r.ec == std::errc() && r.ptr == end && value >= lo && value <= hi;
}

bool ParseHz(const std::string& text, double& value) {
  const char* end = text.data() + text.size();
  const auto r = std::from_chars(text.data(), end, value);
  return r.ec == std::errc() && r.ptr == end && std::isfinite(value);
}

bool ParseSize(const std::string& text, int& w, int& h) {
  const size_t x = text.find('x');
  return x != std::string::npos && ParseInt(text.substr(0, x), 1, kMaxPixels, w) &&
         ParseInt(text.substr(x + 1), 1, kMaxPixels, h);
}

using Handler = std::function<std::string(const std::string&, Options&)>;

std::string Range(const char* option, int lo, int hi) {
  return std::string(option) + " wants a whole number from " + std::to_string(lo) + " to " +
         std::to_string(hi);
}

// The options that take a value, per command; the text returned is an error.
std::map<std::string, Handler> ValueOptions(Command command) {
  std::map<std::string, Handler> h;
  h["--start"] = [](const std::string& v, Options& o) {
    std::string error;
    o.render.start = ParseStart(v, error);
    return error;
  };
  if (command != Command::Render) return h;
  h["--xmax"] = [](const std::string& v, Options& o) {
    return ParseInt(v, 1, 50, o.render.xmax) ? "" : Range("--xmax", 1, 50);
  };
  h["--offset"] = [](const std::string& v, Options& o) {
    return ParseInt(v, 0, 50, o.render.offset) ? "" : Range("--offset", 0, 50);
  };
  h["--ymin"] = [](const std::string& v, Options& o) {
    return ParseHz(v, o.render.ymin) ? "" : "--ymin wants a number of Hz such as 49.5";
  };
  h["--ymax"] = [](const std::string& v, Options& o) {
    return ParseHz(v, o.render.ymax) ? "" : "--ymax wants a number of Hz such as 50.5";
  };
  h["--size"] = [](const std::string& v, Options& o) {
    return ParseSize(v, o.render.width, o.render.height)
               ? ""
               : "--size wants WIDTHxHEIGHT in pixels, 1 to " + std::to_string(kMaxPixels) +
                     " each, such as 1100x562";
  };
  h["--format"] = [](const std::string& v, Options& o) {
    o.format = v;
    return v == "png" || v == "bmp" ? "" : "--format wants png or bmp";
  };
  h["-o"] = h["--output"] = [](const std::string& v, Options& o) {
    o.output = v;
    return v.empty() ? "-o wants a file or folder name" : "";
  };
  return h;
}

Command CommandNamed(const std::string& name) {
  if (name == "render") return Command::Render;
  if (name == "stats") return Command::Stats;
  if (name == "csv") return Command::Csv;
  return Command::None;
}

// What the command needs besides its options; an error text when something is missing.
std::string Complete(const Options& o) {
  if (o.help) return "";
  if (o.logs.empty()) return "no log file given";
  if (o.command == Command::Render && o.output.empty())
    return "no output given (-o FILE or -o DIR/)";
  if (o.command == Command::Csv && o.logs.size() > 1) return "csv takes one log file";
  return "";
}

}  // namespace

std::optional<StartText> ParseStart(const std::string& text, std::string& error) {
  const std::string t = plat::Trim(text);
  const size_t blank = t.find(' ');
  if (blank == std::string::npos) {
    error = "--start wants \"dd.mm.yyyy hh:mm:ss\"";
    return std::nullopt;
  }
  StartText start{t.substr(0, blank), plat::Trim(t.substr(blank + 1))};
  try {
    plat::StrToDate(start.date);
    plat::StrToTime(start.time);
  } catch (const plat::EConvertError& e) {
    error = "--start: " + e.Message();
    return std::nullopt;
  }
  return start;
}

ParseResult ParseOptions(const std::vector<std::string>& args) {
  ParseResult r;
  Options& o = r.options;
  if (args.empty()) return {o, "no command given"};
  if (args[0] == "-h" || args[0] == "--help" || args[0] == "help") {
    o.help = true;
    if (args.size() > 1) o.command = CommandNamed(args[1]);
    return r;
  }
  o.command = CommandNamed(args[0]);
  if (o.command == Command::None) return {o, "unknown command: " + args[0]};
  const std::map<std::string, Handler> options = ValueOptions(o.command);
  bool onlyFiles = false;
  for (size_t i = 1; i < args.size(); ++i) {
    std::string arg = args[i];
    if (onlyFiles || arg == "-" || arg.empty() || arg[0] != '-') {
      o.logs.push_back(arg);
      continue;
    }
    if (arg == "--") {
      onlyFiles = true;
      continue;
    }
    if (arg == "-h" || arg == "--help") {
      o.help = true;
      continue;
    }
    if (arg == "--csv" && o.command == Command::Stats) {
      o.csv = true;
      continue;
    }
    std::optional<std::string> value;
    const size_t eq = arg.find('=');
    if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg.erase(eq);
    }
    const auto handler = options.find(arg);
    if (handler == options.end()) return {o, "unknown option: " + arg};
    if (!value) {
      if (i + 1 >= args.size()) return {o, arg + " wants a value"};
      value = args[++i];
    }
    const std::string error = handler->second(*value, o);
    if (!error.empty()) return {o, error};
  }
  r.error = Complete(o);
  return r;
}

std::string UsageText() {
  return "Usage: tavrolin-tool COMMAND [OPTIONS] LOG...\n"
         "\n"
         "Commands:\n"
         "  render LOG... -o OUT  draw each log as the window replays it (BMP or PNG)\n"
         "  stats LOG...          one row of figures per log\n"
         "  csv LOG               the log's values as CSV on standard output\n"
         "\n"
         "tavrolin-tool COMMAND --help tells a command's options.\n";
}

std::string HelpText(Command command) {
  switch (command) {
    case Command::Render:
      return "Usage: tavrolin-tool render [OPTIONS] LOG... -o OUT\n"
             "\n"
             "Draws each log with the program's own chart, exactly as a replay in the window\n"
             "right after program start draws it, with the date caption that Save bmp stamps\n"
             "on it.\n"
             "\n"
             "  -o, --output OUT  OUT.bmp: the BMP that Save bmp writes; OUT.png: a palette PNG\n"
             "                    of the same pixels. A folder (an existing one, or a name\n"
             "                    ending in /) takes one image per log, named after the log.\n"
             "  --format png|bmp  the images' type in a folder (default png)\n"
             "  --xmax H          chart width in hours, 1 to 50 (default 24)\n"
             "  --offset H        hours from the start's whole hour to the left edge, 0 to 50\n"
             "                    (default 0)\n"
             "  --ymin HZ         bottom of the chart (default 49.5)\n"
             "  --ymax HZ         top of the chart (default 50.5)\n"
             "  --size WxH        chart size in pixels (default 1100x562)\n"
             "  --start \"dd.mm.yyyy hh:mm:ss\"\n"
             "                    the start of a log without header line; without it such a\n"
             "                    log is an error. A header line always wins.\n"
             "\n"
             "Lines the window would report go to standard error with their line number; the\n"
             "image is still written. A value that is not a number, or a period of 0, ends\n"
             "that log with the window's message and no image. Exit status: 0 when every\n"
             "image was written, 1 when a log failed, 2 for a wrong command line.\n";
    case Command::Stats:
      return "Usage: tavrolin-tool stats [--csv] [--start \"dd.mm.yyyy hh:mm:ss\"] LOG...\n"
             "\n"
             "One row per log: start; end (start + number of values x 1 s); number of values;\n"
             "minimum, maximum, mean and standard deviation of the frequency (of all the\n"
             "values, divided by their number); seconds strictly outside 49.98-50.02 Hz and\n"
             "outside 49.8-50.2 Hz; the largest step between consecutive values. Every\n"
             "five-character line is a value, one second after the one before, as a replay\n"
             "takes them.\n"
             "\n"
             "  --csv             comma-separated values instead of the aligned table\n"
             "  --start ...       the start of a log without header line\n"
             "\n"
             "Other lines are reported on standard error; a value that is not a number ends\n"
             "that log with no row and exit status 1.\n";
    case Command::Csv:
      return "Usage: tavrolin-tool csv [--start \"dd.mm.yyyy hh:mm:ss\"] LOG\n"
             "\n"
             "Writes the log's values to standard output as CSV: time (ISO 8601, one second\n"
             "apart from the start, as a replay takes them), period_us, frequency_hz (the\n"
             "frequency as the program decodes it, to the last digit).\n"
             "\n"
             "  --start ...       the start of a log without header line\n"
             "\n"
             "Other lines are reported on standard error; a value that is not a number ends\n"
             "the output there with exit status 1.\n";
    case Command::None:
      break;
  }
  return UsageText();
}

}  // namespace cli

/*
 * Turns the argument list into an Options value or one error text, and holds the usage and help
 * texts. ParseOptions settles the command first, because the table of options that take a value is
 * built for that command. It then sorts each argument into a file name, a flag or a key of the
 * table, whose handler checks the text and writes straight into Options. The first error ends the
 * walk; conditions that involve several options or the file names wait for Complete, after the
 * last argument.
 */
#include "tools/cli/options.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <map>
#include <utility>

#include "analysis/quality.h"
#include "analysis/timemodel.h"
#include "chart/chartframe.h"
#include "platform/datetime.h"
#include "platform/errors.h"
#include "platform/numtext.h"
#include "tools/cli/enfcommand.h"

namespace cli {

namespace {

constexpr int kMaxPixels = 10000;  // per side; a chart bigger than that is a typing error

// The number must fill the whole text: from_chars stops at the x of "12x", so r.ptr is not the
// end, and an empty text fails through r.ec. It skips no blanks and takes no plus sign. The range
// is checked after value is written, so "51" against 1 to 50 returns false and still leaves 51 in
// value; callers must treat false as the end of parsing.
bool ParseInt(const std::string& text, int lo, int hi, int& value) {
  const char* end = text.data() + text.size();
  const auto r = std::from_chars(text.data(), end, value);
  return r.ec == std::errc() && r.ptr == end && value >= lo && value <= hi;
}

// from_chars reads a decimal point whatever the locale is. It also accepts "inf" and "nan", which
// the isfinite test turns away, so no such limit reaches the chart.
bool ParseHz(const std::string& text, double& value) {
  const char* end = text.data() + text.size();
  const auto r = std::from_chars(text.data(), end, value);
  return r.ec == std::errc() && r.ptr == end && std::isfinite(value);
}

// Splits at the first x: "1100x562" gives 1100 and 562, while "10x20x30" leaves "20x30" for the
// height, which ParseInt refuses. The width may already be stored when the height fails.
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

// Both bounds are themselves allowed. ParseHz has to come first, since value is only compared once
// it holds a finite number.
bool ParseReal(const std::string& text, double lo, double hi, double& value) {
  return ParseHz(text, value) && value >= lo && value <= hi;
}

// A named function rather than a lambda because stats registers it too, without going through
// AddTimeLineOptions.
std::string UtcOffsetOption(const std::string& v, Options& o) {
  o.utcOffset = analysis::ParseUtcOffset(v);
  return o.utcOffset ? "" : "--utc-offset wants +hh:mm or -hh:mm, such as +01:00";
}

// The options of the commands that read logs onto one time line.
void AddTimeLineOptions(Command command, std::map<std::string, Handler>& h) {
  h["--utc-offset"] = UtcOffsetOption;
  if (command == Command::Quality) {
    // The profile is kept as text; the lookup here only proves that the name is known.
    h["--profile"] = [](const std::string& v, Options& o) -> std::string {
      o.profile = v;
      return analysis::ProfileNamed(v) ? "" : "--profile wants ce, gb or nordic";
    };
    h["--by"] = [](const std::string& v, Options& o) -> std::string {
      o.by = v;
      return v == "day" || v == "month" || v == "all" ? "" : "--by wants day, month or all";
    };
  }
  if (command == Command::Events) {
    h["--threshold-mhz"] = [](const std::string& v, Options& o) -> std::string {
      return ParseReal(v, 0.001, 10000, o.events.thresholdMhz)
                 ? ""
                 : "--threshold-mhz wants a number of mHz from 0.001 to 10000, such as 25.6";
    };
    h["--window-s"] = [](const std::string& v, Options& o) -> std::string {
      return ParseInt(v, 1, 3600, o.events.windowS) ? "" : Range("--window-s", 1, 3600);
    };
    h["--holdoff-s"] = [](const std::string& v, Options& o) -> std::string {
      return ParseInt(v, 0, 86400, o.events.holdoffS) ? "" : Range("--holdoff-s", 0, 86400);
    };
  }
  if (command == Command::Csv) {
    // This key writes csvFormat, while render's key of the same name writes format. They never
    // meet, as the table is built for one command.
    h["--format"] = [](const std::string& v, Options& o) -> std::string {
      o.csvFormat = v;
      return v == "csv" || v == "influx" ? "" : "--format wants csv or influx";
    };
    h["--measurement"] = [](const std::string& v, Options& o) -> std::string {
      o.measurement = v;
      return v.empty() ? "--measurement wants a name" : "";
    };
    h["--tag"] = [](const std::string& v, Options& o) -> std::string {
      // The first equals sign splits, so "a=b=c" is key a with value "b=c". An empty key or an
      // empty value is refused.
      const size_t eq = v.find('=');
      if (eq == std::string::npos || eq == 0 || eq + 1 == v.size())
        return "--tag wants KEY=VALUE, such as site=home";
      // Tags add up when the option is given again; the handlers that assign a single field let
      // the last one win.
      o.tags.emplace_back(v.substr(0, eq), v.substr(eq + 1));
      return "";
    };
  }
}

// enf's own options.
void AddEnfOptions(std::map<std::string, Handler>& h) {
  h["--nominal"] = [](const std::string& v, Options& o) -> std::string {
    // The text is compared first because ParseInt alone would also let 51 to 59 through; it only
    // converts here.
    return (v == "50" || v == "60") && ParseInt(v, 50, 60, o.enf.nominal)
               ? ""
               : "--nominal wants 50 or 60";
  };
  h["--harmonic"] = [](const std::string& v, Options& o) -> std::string {
    if (v == "auto") {
      // 0 stands for auto. A typed "0" is refused below, where the range starts at 1, so the word
      // is the one way to ask for it.
      o.enf.harmonic = 0;
      return "";
    }
    return ParseInt(v, 1, 4, o.enf.harmonic) ? "" : "--harmonic wants auto, 1, 2, 3 or 4";
  };
  h["--top"] = [](const std::string& v, Options& o) -> std::string {
    return ParseInt(v, 1, 100, o.enf.top) ? "" : Range("--top", 1, 100);
  };
  h["--segments"] = [](const std::string& v, Options& o) -> std::string {
    // CompleteEnf takes any nonzero number of segments as the option having been given, so the
    // lower bound must stay above 0.
    return ParseInt(v, 20, 86400, o.enf.segments) ? "" : Range("--segments", 20, 86400);
  };
  h["--plot"] = [](const std::string& v, Options& o) -> std::string {
    o.enf.plot = v;
    // More than four characters are required, so a bare ".png" is refused for having no name
    // before the ending. The comparison is case-sensitive: "a.PNG" does not pass.
    const std::string ext = v.size() > 4 ? v.substr(v.size() - 4) : "";
    return ext == ".png" || ext == ".bmp" ? "" : "--plot wants a file name ending in .png or .bmp";
  };
}

// The options that take a value, per command; the text returned is an error.
std::map<std::string, Handler> ValueOptions(Command command) {
  std::map<std::string, Handler> h;
  h["--start"] = [](const std::string& v, Options& o) -> std::string {
    std::string error;
    // ParseStart leaves error alone when it succeeds, so the empty string made here is what
    // reports success.
    o.render.start = ParseStart(v, error);
    return error;
  };
  h["--jobs"] = [](const std::string& v, Options& o) -> std::string {
    return ParseInt(v, 1, 1024, o.jobs) ? "" : Range("--jobs", 1, 1024);
  };
  // Every command but render and stats gets the time line options; the conditions inside
  // AddTimeLineOptions then add those of the single commands.
  if (command != Command::Render && command != Command::Stats) AddTimeLineOptions(command, h);
  if (command == Command::Stats) h["--utc-offset"] = UtcOffsetOption;
  if (command == Command::Enf) AddEnfOptions(h);
  // From here on the table is for the two commands that draw charts of logs; the others are
  // complete.
  if (command != Command::Render && command != Command::Overview) return h;
  h["--xmax"] = [](const std::string& v, Options& o) -> std::string {
    return ParseInt(v, 1, 50, o.render.xmax) ? "" : Range("--xmax", 1, 50);
  };
  h["--offset"] = [](const std::string& v, Options& o) -> std::string {
    return ParseInt(v, 0, 50, o.render.offset) ? "" : Range("--offset", 0, 50);
  };
  h["--ymin"] = [](const std::string& v, Options& o) -> std::string {
    // Each limit is only checked to be a number here. Whether it lies below the other one can't be
    // told until all the arguments are read, so Complete compares them.
    return ParseHz(v, o.render.ymin) ? "" : "--ymin wants a number of Hz such as 49.5";
  };
  h["--ymax"] = [](const std::string& v, Options& o) -> std::string {
    return ParseHz(v, o.render.ymax) ? "" : "--ymax wants a number of Hz such as 50.5";
  };
  h["--size"] = [](const std::string& v, Options& o) -> std::string {
    return ParseSize(v, o.render.width, o.render.height)
               ? ""
               : "--size wants WIDTHxHEIGHT in pixels, 1 to " + std::to_string(kMaxPixels) +
                     " each, such as 1100x562";
  };
  h["--format"] = [](const std::string& v, Options& o) -> std::string {
    o.format = v;
    return v == "png" || v == "bmp" ? "" : "--format wants png or bmp";
  };
  // Both spellings get the same handler, and its error names -o for either. With a single dash,
  // "-o=x" is not split at the equals sign by ParseOptions and ends as an unknown option.
  h["-o"] = h["--output"] = [](const std::string& v, Options& o) -> std::string {
    o.output = v;
    return v.empty() ? "-o wants a file or folder name" : "";
  };
  // Overview shares the chart options except these three. They must be erased after they are
  // added; ParseOptions then reports them as unknown for overview.
  if (command == Command::Overview)
    for (const char* chartOnly : {"--xmax", "--offset", "--format"}) h.erase(chartOnly);
  return h;
}

// Read in both directions, by CommandNamed and by CommandName. A new command needs a row here or
// its name is unknown. None has no row, so it can stand for a name that was not found.
const std::pair<const char*, Command> kCommands[] = {
    {"render", Command::Render},     {"stats", Command::Stats},     {"csv", Command::Csv},
    {"gridtime", Command::GridTime}, {"quality", Command::Quality}, {"events", Command::Events},
    {"overview", Command::Overview}, {"enf", Command::Enf},
};

Command CommandNamed(const std::string& name) {
  for (const auto& [text, command] : kCommands)
    if (name == text) return command;
  return Command::None;
}

// The first entry of logs is the recording and the rest are the logs. So "enf clip.wav" has one
// entry and lacks a log, unless --trace is given, which wants exactly that one entry.
std::string CompleteEnf(const Options& o) {
  if (o.logs.empty()) return "no recording given";
  if (!o.enf.trace) return o.logs.size() < 2 ? "no log file given" : "";
  if (o.logs.size() > 1) return "--trace takes the recording alone, no logs";
  if (o.enf.segments || !o.enf.plot.empty()) return "--trace goes without --segments and --plot";
  return "";
}

// What the command needs besides its options; an error text when something is missing.
std::string Complete(const Options& o) {
  // A request for help is complete without files or output, so this test must come before the
  // others.
  if (o.help) return "";
  // Enf goes its own way because its first file is a recording, and the messages below would name
  // the wrong thing.
  if (o.command == Command::Enf) return CompleteEnf(o);
  if (o.logs.empty()) return "no log file given";
  if (o.command == Command::Render && o.output.empty())
    return "no output given (-o FILE or -o DIR/)";
  if (o.command == Command::Overview && o.output.empty()) return "no output given (-o FILE)";
  // An upside-down chart has no labels and no use.
  const bool chart = o.command == Command::Render || o.command == Command::Overview;
  // Equal limits are refused as well, since they leave no height to scale to. The check covers
  // defaults too: --ymin 51 alone fails against the default top of 50.5.
  if (chart && !(o.render.ymin < o.render.ymax)) return "--ymin must be below --ymax";
  // The labels' margins take the left and the bottom of the image; the chart needs a pixel.
  if (chart && (o.render.width <= chart::kLeftMargin || o.render.height <= chart::kBottomMargin))
    return "--size leaves no room for the chart: it needs at least " +
           std::to_string(chart::kLeftMargin + 1) + "x" + std::to_string(chart::kBottomMargin + 1) +
           " pixels";
  return "";
}

}  // namespace

// The reverse of CommandNamed; a command without a row, such as None, gives an empty text.
std::string CommandName(Command command) {
  for (const auto& [text, c] : kCommands)
    if (c == command) return text;
  return "";
}

// Takes the first blank as the border between date and time, after trimming the ends. The second
// Trim swallows further blanks, so two of them between date and time do no harm. A date without a
// time has no blank left and gets the format message. error is written only on failure.
std::optional<StartText> ParseStart(const std::string& text, std::string& error) {
  const std::string t = plat::Trim(text);
  const size_t blank = t.find(' ');
  if (blank == std::string::npos) {
    error = "--start wants \"dd.mm.yyyy hh:mm:ss\"";
    return std::nullopt;
  }
  StartText start{t.substr(0, blank), plat::Trim(t.substr(blank + 1))};
  try {
    // Both conversions are called just for the exception they raise on a bad text. Their results
    // are dropped, because StartText keeps the two texts themselves.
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
  // A reference into r, so whatever the handlers store is already in the result that is returned
  // at the end.
  Options& o = r.options;
  if (args.empty()) return {o, "no command given"};
  // Only recognised as the first argument, and returned before Complete runs, so no log is asked
  // for. Further along, --version would be looked up like any other option and be unknown.
  if (args[0] == "--version") {
    o.version = true;
    return r;
  }
  if (args[0] == "-h" || args[0] == "--help" || args[0] == "help") {
    o.help = true;
    // "help stats" gives the help of stats. An unknown name becomes None, for which HelpText
    // returns the general usage, so it is no error here.
    if (args.size() > 1) o.command = CommandNamed(args[1]);
    return r;
  }
  o.command = CommandNamed(args[0]);
  if (o.command == Command::None) return {o, "unknown command: " + args[0]};
  const std::map<std::string, Handler> options = ValueOptions(o.command);
  bool onlyFiles = false;
  for (size_t i = 1; i < args.size(); ++i) {
    std::string arg = args[i];
    // A lone "-" and an empty argument count as file names. After "--" everything does, which is
    // how a log whose name starts with a dash can be given; a second "--" is then a file name too.
    if (onlyFiles || arg == "-" || arg.empty() || arg[0] != '-') {
      o.logs.push_back(arg);
      continue;
    }
    if (arg == "--") {
      onlyFiles = true;
      continue;
    }
    if (arg == "-h" || arg == "--help") {
      // The walk goes on after this, so a wrong option later in the line still ends in its error
      // instead of the help.
      o.help = true;
      continue;
    }
    // Flags are compared whole, before any split at an equals sign: "--trace=1" does not match,
    // goes on to the table and is unknown there. The same holds for the other commands' plain
    // --trace.
    if (arg == "--trace" && o.command == Command::Enf) {
      o.enf.trace = true;
      continue;
    }
    // For the three commands left out, --csv falls through to the table, which has no such key,
    // and is reported as unknown.
    if (arg == "--csv" && o.command != Command::Render && o.command != Command::Csv &&
        o.command != Command::Overview) {
      o.csv = true;
      continue;
    }
    // Optional, to tell "--tag=" from "--tag": the first hands an empty value to the handler,
    // which refuses it with its own message, while the second takes the next argument.
    std::optional<std::string> value;
    const size_t eq = arg.find('=');
    // Only the first equals sign counts, so "--tag=site=home" passes on "site=home". The value has
    // to be copied out before erase cuts it off the argument.
    if (arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg.erase(eq);
    }
    const auto handler = options.find(arg);
    if (handler == options.end()) return {o, "unknown option: " + arg};
    if (!value) {
      if (i + 1 >= args.size()) return {o, arg + " wants a value"};
      // The next argument is taken whatever it looks like, which lets "--utc-offset -05:00" work.
      // It also means that "--ymin --ymax" hands "--ymax" to the --ymin handler, where it fails as
      // a number. Advancing i keeps the value from being read again as a file or option.
      value = args[++i];
    }
    const std::string error = handler->second(*value, o);
    if (!error.empty()) return {o, error};
  }
  // Runs only when each argument was accepted, so Complete may rely on the ranges that the
  // handlers enforce.
  r.error = Complete(o);
  return r;
}

std::string UsageText() {
  return "Usage: tavrolin-tool COMMAND [OPTIONS] LOG...\n"
         "\n"
         "Commands:\n"
         "  render LOG... -o OUT  draw each log as the window replays it (BMP or PNG)\n"
         "  stats LOG...          one row of figures per log\n"
         "  csv LOG...            the values as CSV (or InfluxDB lines) on standard output\n"
         "  gridtime LOG...       grid time deviation per span of seconds without a gap\n"
         "  quality LOG...        frequency-quality figures per day, month or for all\n"
         "  events LOG...         frequency events: steep changes over a few seconds\n"
         "  overview LOG... -o F  the days side by side in one image (BMP or PNG)\n"
         "  enf CLIP LOG...       when a sound recording was made: its mains hum in the logs\n"
         "\n"
         "tavrolin-tool COMMAND --help tells a command's options; --version the version.\n";
}

// The options of the commands over the logs' time line.
constexpr const char* kTimeLineHelp =
    "  --start \"dd.mm.yyyy hh:mm:ss\"\n"
    "                    the start of a log without header line\n"
    "  --utc-offset +hh:mm  the zone of the logs' headers (default: the machine's rules, TZ)\n"
    "  --jobs N          logs read side by side (default: one per core)\n"
    "\n"
    "A log's values are one second apart from its header's time, unless its time marks\n"
    "(NetzLog_x.marks beside NetzLog_x.txt) place them: value n at the last mark m <= n\n"
    "+ (n - m) s. A damaged marks file is reported with its line number; the marks before\n"
    "the damage count. A header in the hour that comes twice in autumn is its first (summer\n"
    "time), one in the hour skipped in spring lies after the change (02:30 is 03:30).\n"
    "Logs are taken in the order of their start; where two cover the same second, the one\n"
    "that started later counts, and of two values of one log the later. Lines that are no\n"
    "period above 0, and lines of another length (which take no time), are reported on\n"
    "standard error with their line number and leave no value. Exit status: 1 when a log\n"
    "could not be read, 2 for a wrong command line.\n";

// The ranges and defaults in these texts are typed by hand. The ranges must follow the handlers in
// ValueOptions, such as 1 to 50 for --xmax, and the defaults must follow the initial values in
// Options, since a handler runs only when its option is given.
std::string HelpText(Command command) {
  switch (command) {
    case Command::Render:
      return "Usage: tavrolin-tool render [OPTIONS] LOG... -o OUT\n"
             "\n"
             "Draws each log with the program's own chart, exactly as a replay in the window\n"
             "right after program start draws it, with the date caption that Save bmp stamps\n"
             "on it: one second a line from the header's time, as the window draws (a log's\n"
             "time marks do not move the values; csv and the other commands place by them).\n"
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
             "  --jobs N          logs drawn side by side (default: one per core)\n"
             "\n"
             "Lines the window would report go to standard error with their line number; the\n"
             "image is still written. A value that is not a number, or a period of 0, ends\n"
             "that log with the window's message and no image. Exit status: 0 when every\n"
             "image was written, 1 when a log failed, 2 for a wrong command line.\n";
    case Command::Stats:
      // Stats spells out its own --start, --utc-offset and --jobs lines instead of appending
      // kTimeLineHelp, so a change to those options has to be made in both texts.
      return "Usage: tavrolin-tool stats [--csv] [--start \"dd.mm.yyyy hh:mm:ss\"] LOG...\n"
             "\n"
             "One row per log: start (the first value's time); end (the last value's time\n"
             "+ 1 s); number of values; minimum, maximum, mean and standard deviation of the\n"
             "frequency (of all the values, divided by their number); seconds strictly\n"
             "outside 49.98-50.02 Hz and outside 49.8-50.2 Hz; the largest step between\n"
             "consecutive values. Every five-character line is a value, as a replay takes\n"
             "them. Times are ISO 8601 with the offset from UTC, one second a value from the\n"
             "header's time or where the log's time marks (NetzLog_x.marks) place it, as csv\n"
             "places them.\n"
             "\n"
             "  --csv             comma-separated values instead of the aligned table\n"
             "  --start ...       the start of a log without header line\n"
             "  --utc-offset +hh:mm  the zone of the logs' headers (default: the machine's rules, "
             "TZ)\n"
             "  --jobs N          logs read side by side (default: one per core)\n"
             "\n"
             "Other lines are reported on standard error; a value that is not a number ends\n"
             "that log with no row and exit status 1.\n";
    case Command::Csv:
      // The shared part is made a std::string because two C strings can't be joined with a plus
      // sign.
      return "Usage: tavrolin-tool csv [OPTIONS] LOG...\n"
             "\n"
             "Writes the values to standard output, one line per second that has one: as CSV\n"
             "with the columns time (ISO 8601 with the offset from UTC; with milliseconds\n"
             "where time marks place the value), period_us and frequency_hz (as the program\n"
             "decodes it, to the last digit), or as InfluxDB line protocol (times in\n"
             "nanoseconds since 1970 UTC).\n"
             "\n"
             "  --format csv|influx  the kind of lines (default csv)\n"
             "  --measurement NAME   influx: the measurement (default grid_frequency)\n"
             "  --tag KEY=VALUE      influx: a tag on every line; may be given again\n" +
             std::string(kTimeLineHelp);
    case Command::GridTime:
      return "Usage: tavrolin-tool gridtime [--csv] [OPTIONS] LOG...\n"
             "\n"
             "One row per span of seconds without a gap: start, end (the last value + 1 s),\n"
             "seconds, the grid time deviation at its end (each value of f Hz adds\n"
             "(f - 50) / 50 s, from 0 at the span's start) and the least and greatest running\n"
             "deviation; a last row \"all\" sums the spans.\n"
             "\n"
             "  --csv             comma-separated values instead of the aligned table\n" +
             std::string(kTimeLineHelp);
    case Command::Quality:
      return "Usage: tavrolin-tool quality [--csv] [--profile ce|gb|nordic] [--by day|month|all]\n"
             "                            [OPTIONS] LOG...\n"
             "\n"
             "The frequency-quality figures of the network code per local calendar day (or\n"
             "month, or for all): values, gaps, overlaps, mean, standard deviation, minimum,\n"
             "maximum, the 1, 5, 10, 90, 95 and 99 % percentiles (nearest rank), seconds below\n"
             "and above the standard range, seconds beyond the maximum instantaneous\n"
             "deviation, runs not restored in time, and the grid time the values add.\n"
             "\n"
             "  --profile P       ce: +-50 mHz, 800 mHz, 100 mHz restored to 25 mHz in 15 min\n"
             "                    (default); gb: +-200 mHz, 800 mHz, 400/100 mHz in 10 min;\n"
             "                    nordic: +-100 mHz, 1000 mHz, 200/50 mHz in 15 min\n"
             "  --by day|month|all  one row per day (default), per month, or one\n"
             "  --csv             comma-separated values instead of the aligned table\n" +
             std::string(kTimeLineHelp);
    case Command::Events:
      return "Usage: tavrolin-tool events [--csv] [OPTIONS] LOG...\n"
             "\n"
             "Frequency events by the change d(t) = f(t) - f(t - window): it triggers when\n"
             "|d| reaches the threshold in two seconds running with the same sign. Each event:\n"
             "start (trigger - 1 s - window), drop or rise, the frequency at the start, the\n"
             "extreme within 60 s and its time, the change in mHz, and the greatest rate of\n"
             "change up to the extreme.\n"
             "\n"
             "  --threshold-mhz M  (default 25.6)\n"
             "  --window-s S       (default 4)\n"
             "  --holdoff-s S      seconds after a trigger before the next (default 20)\n"
             "  --csv              comma-separated values instead of the aligned table\n" +
             std::string(kTimeLineHelp);
    case Command::Overview:
      // Lists neither --xmax, --offset nor --format, in step with the keys that ValueOptions
      // erases for this command.
      return "Usage: tavrolin-tool overview [OPTIONS] LOG... -o OUT\n"
             "\n"
             "Draws the days of the logs side by side in one chart, from the first value's\n"
             "day at 00:00 to the end of the last value's day: a grey line and the date at\n"
             "each midnight, and in each pixel column a red line from the least to the\n"
             "greatest value of its time. Columns without a value stay empty.\n"
             "\n"
             "  -o, --output OUT  OUT.bmp or OUT.png\n"
             "  --ymin HZ         bottom of the chart (default 49.5)\n"
             "  --ymax HZ         top of the chart (default 50.5)\n"
             "  --size WxH        image size in pixels (default 1100x562)\n" +
             std::string(kTimeLineHelp);
    case Command::Enf:
      // The text comes from the enf command itself, so a build without its libraries can answer
      // that enf is missing.
      return EnfHelpText();
    case Command::None:
      // None leaves the switch and gets the general usage below. With no default label, a compiler
      // can warn about a command that has no case here.
      break;
  }
  return UsageText();
}

}  // namespace cli

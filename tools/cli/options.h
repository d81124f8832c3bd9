// The command line of tavrolin-tool: a command, its options and its logs.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analysis/events.h"
#include "tools/cli/console.h"
#include "tools/cli/render.h"

namespace cli {

enum class Command { None, Render, Stats, Csv, GridTime, Quality, Events, Overview, Enf };

// enf: a recording's mains hum against the logs.
struct EnfChoice {
  int nominal = 50;    // Hz
  int harmonic = 0;    // 1 .. 4; 0: the clearest
  int top = 5;         // matches shown
  int segments = 0;    // seconds a piece; 0: no pieces
  bool trace = false;  // the trace alone
  std::string plot;    // an image of the best match
};

struct Options {
  Command command = Command::None;
  bool help = false;
  bool version = false;
  std::vector<std::string> logs;
  RenderSettings render;       // render; its `start` serves stats and csv too
  std::string output;          // render: -o
  std::string format = "png";  // render into a folder: the images' type
  bool csv = false;            // stats, gridtime, quality, events: --csv
  int jobs = 0;                // threads for many logs; 0: one per core

  // The commands over the logs' time line.
  std::optional<int> utcOffset;  // the headers' zone; none: the machine's rules
  std::string profile = "ce";    // quality
  std::string by = "day";        // quality: day, month or all
  analysis::EventSettings events;
  std::string csvFormat = "csv";  // csv: csv or influx
  std::string measurement = "grid_frequency";
  std::vector<std::pair<std::string, std::string>> tags;  // influx: --tag KEY=VALUE
  EnfChoice enf;                                          // enf: logs[0] is the recording
};

struct ParseResult {
  Options options;
  std::string error;  // empty when the command line was good
};

ParseResult ParseOptions(const std::vector<std::string>& args);

// "render" for Command::Render, as the command line names it; "" for Command::None.
std::string CommandName(Command command);

// "dd.mm.yyyy hh:mm:ss" as the date and time text; an error text when it is none.
std::optional<StartText> ParseStart(const std::string& text, std::string& error);

std::string UsageText();                // the commands
std::string HelpText(Command command);  // one command's options

}  // namespace cli

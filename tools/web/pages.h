// The page's texts: the live page, the logs page, and the script and style they use,
// all built into the program (nothing is fetched from elsewhere).
#pragma once

#include <string>
#include <vector>

#include "tools/web/logfiles.h"

namespace web {

// `text` safe inside HTML text and quoted attributes.
std::string HtmlEscape(const std::string& text);

// "/": the frequency now, the state, the grid time, the last events and today's chart,
// filled and kept up to date by the script from /stream.
std::string LivePage(const std::string& host);

struct LogListing {
  std::string name;  // the log's file name
  TableRow stats;
  TableRow quality;  // no header: not made
};
// "/logs": a row per log, with links to its image and CSV.
std::string LogsPage(const std::string& host, const std::vector<LogListing>& logs);

// The log's name without ".txt", as its image and CSV are named: /logs/<base>.png.
std::string LogBase(const std::string& name);

extern const char* const kScript;  // /app.js
extern const char* const kStyle;   // /style.css
extern const char* const kIcon;    // /icon.svg

}  // namespace web

// tavrolin-tool's commands over the logs' time line: gridtime, quality, events, csv
// (also as InfluxDB line protocol) and overview. Many logs are read side by side.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "analysis/timeline.h"
#include "analysis/timemodel.h"
#include "tools/cli/console.h"
#include "tools/cli/options.h"

namespace cli {

// A command's table: the titles of its columns and its rows of cells, as printed.
struct Table {
  std::vector<std::string> titles;
  std::vector<std::vector<std::string>> rows;
};

// The zone of the logs' headers, as the command line gives it.
analysis::Zone ZoneOf(const Options& o);
// Reads the logs onto `sink`; their lines and failures go to the dialogs seam, each with
// its file. False when a log failed.
bool ReadLogs(const Options& o, StderrDialogs& dialogs, analysis::TimelineSink& sink);

int GridTimeCommand(const Options& o, StderrDialogs& dialogs, std::FILE* out);
int QualityCommand(const Options& o, StderrDialogs& dialogs, std::FILE* out);
int EventsCommand(const Options& o, StderrDialogs& dialogs, std::FILE* out);
int CsvCommand(const Options& o, StderrDialogs& dialogs, std::FILE* out);
// The quality command's table and the csv command's text, for a caller that shows them
// itself; false when a log failed (told through `dialogs`).
bool QualityTable(const Options& o, StderrDialogs& dialogs, Table& table);
bool CsvText(const Options& o, StderrDialogs& dialogs, std::string& text);
int OverviewCommand(const Options& o, StderrDialogs& dialogs);

// Rows under titles: aligned columns (the first `leftColumns` to the left, the rest to the
// right) or comma-separated values.
std::string TableText(const std::vector<std::string>& titles,
                      const std::vector<std::vector<std::string>>& rows, size_t leftColumns,
                      bool csv);

// InfluxDB line protocol: a measurement name, tag key or value with its special
// characters escaped.
std::string InfluxName(const std::string& text, bool tag);

}  // namespace cli

// The figures of one log: its span, the range, mean and spread of its values, the
// seconds spent outside the two bands, and its largest step.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/marks.h"
#include "analysis/quality.h"
#include "analysis/timemodel.h"
#include "tools/cli/logvalues.h"

namespace cli {

// The tolerance band of the chart's green lines, and the wider band.
inline constexpr double kNarrowLow = 49.98, kNarrowHigh = 50.02;
inline constexpr double kWideLow = 49.8, kWideHigh = 50.2;

struct LogFigures {
  std::string file;
  // The first value's time and the last value's + 1 s (the header's time for a log
  // without values) as ISO 8601 with the offset, placed as on the time line.
  std::string start, end;
  int64_t count = 0;
  double min = 0, max = 0, mean = 0;
  double stddev = 0;                           // of all the values (divided by their number)
  int64_t outsideNarrow = 0, outsideWide = 0;  // values (seconds) strictly outside
  double maxStep = 0;  // largest difference between consecutive values, in Hz
};

// Collects the figures of a log's values.
class FiguresSink : public LogSink {
 public:
  explicit FiguresSink(std::string file) { figures_.file = std::move(file); }
  void Start(const LogStart& start) override { start_ = start; }
  void Value(int64_t index, int32_t period, double frequency) override;
  // The figures of the values seen so far, their times in `zone` placed by `marks`.
  LogFigures Figures(analysis::Zone& zone, const std::vector<analysis::Mark>& marks) const;
  // The log's start as its header (or the start given) names it.
  const LogStart& Start() const { return start_; }

 private:
  LogFigures figures_;
  LogStart start_;
  // The values as a count per period: a day holds a few hundred distinct ones.
  analysis::PeriodHistogram periods_;
  int64_t count_ = 0;
  double previous_ = 0, maxStep_ = 0;
};

// The figures of the log at `path`, named `name` in them: read as a replay reads it
// (`asker` answers for a log without header line; the replay's errors raise), its times
// in `zone`, placed by the log's time marks, whose damage `marks` tells.
LogFigures FiguresOfLog(const std::string& path, const std::string& name, StartTimeAsker& asker,
                        analysis::Zone zone, analysis::LogMarks& marks);

// The table's column titles, and a log's cells under them (as the table shows them).
std::vector<std::string> FiguresTitles();
std::vector<std::string> FiguresCells(const LogFigures& f);

// The table of the logs' figures, one row per log under the titles, as the other
// commands' tables are written (TableText): columns aligned, or comma-separated values.
std::string FiguresTable(const std::vector<LogFigures>& rows, bool csv);

// A field of a CSV line: quoted when it holds a comma, a quote or a line end.
std::string CsvField(const std::string& text);

}  // namespace cli

/*
 * Turns the values of one log into a row of figures and rows into a table. While the log is read,
 * the sink keeps only a count per period, the number of values and the largest step; range, mean
 * and spread are worked out from those counts afterwards. The log must be read first, because its
 * start decides how its marks are read, and both decide the times shown.
 */
#include "tools/cli/stats.h"

#include <algorithm>
#include <cmath>

#include "formats/messages.h"
#include "live/decode.h"
#include "platform/extended.h"
#include "platform/numtext.h"
#include "tools/cli/timeline.h"

namespace cli {

namespace {

constexpr int64_t kUnixEpochDay = 25569;  // 1970-01-01 as a date-time value
using formats::kHzDecimals;
using plat::FixedDecimals;

constexpr const char* kColumns[] = {
    "file",
    "start",
    "end",
    "values",
    "min_hz",
    "max_hz",
    "mean_hz",
    "stddev_hz",
    "outside_49.98-50.02_s",
    "outside_49.8-50.2_s",
    "max_step_hz",
};
constexpr size_t kLeftColumns = 3;  // the file and its span, the figures to the right

// The local seconds of a start as the replay takes it: milliseconds dropped.
int64_t LocalSeconds(const LogStart& start) {
  int h, m, s, ms;
  plat::DecodeTime(start.time, h, m, s, ms);
  // Day 25570 at 01:00:00 gives 1 x 86400 + 3600 = 90000 seconds.
  return (int64_t(std::floor(start.date)) - kUnixEpochDay) * analysis::kSecondsPerDay + h * 3600 +
         m * 60 + s;
}

}  // namespace

std::vector<std::string> FiguresTitles() {
  return std::vector<std::string>(std::begin(kColumns), std::end(kColumns));
}

std::vector<std::string> FiguresCells(const LogFigures& f) {
  // Without values there is no range, mean or step to show.
  auto hz = [&](double v) { return f.count > 0 ? FixedDecimals(v, kHzDecimals) : std::string(); };
  return {f.file,
          f.start,
          f.end,
          std::to_string(f.count),
          hz(f.min),
          hz(f.max),
          hz(f.mean),
          hz(f.stddev),
          std::to_string(f.outsideNarrow),
          std::to_string(f.outsideWide),
          f.count > 1 ? FixedDecimals(f.maxStep, kHzDecimals) : std::string()};
}

// Quotes inside the text are doubled: a"b becomes "a""b".
std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

void FiguresSink::Value(int64_t, int32_t period, double frequency) {
  periods_.Add(period);
  // The first value has no predecessor, so the step is measured from the second one on.
  if (count_++ > 0) maxStep_ = std::max(maxStep_, std::fabs(frequency - previous_));
  previous_ = frequency;
}

LogFigures FiguresSink::Figures(analysis::Zone& zone,
                                const std::vector<analysis::Mark>& marks) const {
  // Works on a copy, so the sink stays unchanged and can go on collecting.
  LogFigures f = figures_;
  f.count = count_;
  f.maxStep = maxStep_;
  const int64_t header = zone.UtcOfLocal(LocalSeconds(start_));
  const analysis::Placement placement(header, marks);
  analysis::IsoClock clock(zone);
  f.start = clock.At(count_ > 0 ? placement.Of(0).second : header);
  f.end = clock.At(count_ > 0 ? placement.Of(count_ - 1).second + 1 : header);
  // Leaves the figures at zero and keeps the divisions by the count below from running with none.
  if (count_ == 0) return f;
  const std::vector<uint32_t>& counts = periods_.Counts();
  std::vector<double> hz(counts.size());
  plat::Extended sum = 0;
  bool first = true;
  for (size_t i = 0; i < counts.size(); ++i) {
    if (counts[i] == 0) continue;
    // Converted once per distinct period and kept for the second pass; slot i stands for the
    // period Base() + i.
    const double v = hz[i] = PeriodToFrequency(std::to_string(periods_.Base() + int32_t(i)));
    const uint32_t c = counts[i];
    f.min = first ? v : std::min(f.min, v);
    f.max = first ? v : std::max(f.max, v);
    first = false;
    sum += plat::Extended(v) * plat::Extended(int64_t(c));
    // The condition takes in both comparisons, so a value of exactly 49.98 or 50.02 adds nothing,
    // and one outside adds all c seconds of its period.
    f.outsideNarrow += v < kNarrowLow || v > kNarrowHigh ? c : 0;
    f.outsideWide += v < kWideLow || v > kWideHigh ? c : 0;
  }
  const plat::Extended count = count_;
  const plat::Extended mean = sum / count;
  plat::Extended squares = 0;  // about the mean, a second pass: no cancellation
  for (size_t i = 0; i < counts.size(); ++i) {
    if (counts[i] == 0) continue;
    const plat::Extended d = plat::Extended(hz[i]) - mean;
    squares += d * d * plat::Extended(int64_t(counts[i]));
  }
  f.mean = static_cast<double>(mean);
  f.stddev = static_cast<double>((squares / count).Sqrt());
  return f;
}

// The zone comes by value because Figures needs one it may change. The sink's start is known only
// after ReadLog, so the marks are read after it.
LogFigures FiguresOfLog(const std::string& path, const std::string& name, StartTimeAsker& asker,
                        analysis::Zone zone, analysis::LogMarks& marks) {
  FiguresSink sink(name);
  ReadLog(path, asker, sink);
  marks = analysis::ReadMarks(path, zone.UtcOfLocal(LocalSeconds(sink.Start())));
  return sink.Figures(zone, marks.marks);
}

std::string FiguresTable(const std::vector<LogFigures>& rows, bool csv) {
  std::vector<std::vector<std::string>> cells;
  for (const LogFigures& f : rows) cells.push_back(FiguresCells(f));
  return TableText(FiguresTitles(), cells, kLeftColumns, csv);
}

}  // namespace cli

/*
 * Carries out the commands that put many logs on one time line: lines of values, grid time,
 * quality, events and the overview image. Each command builds a sink, lets ReadLogs feed it,
 * finishes or flushes it where it has something held back, and only then formats the result. A log
 * that fails does not stop the output: what was read is still written, and the failure shows in
 * the exit code or the returned bool. The zone is made from the options, so every command shows
 * its times by the same rule.
 */
#include "tools/cli/timeline.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <filesystem>

#include "analysis/events.h"
#include "analysis/gridtime.h"
#include "analysis/logset.h"
#include "analysis/quality.h"
#include "chart/chartexport.h"
#include "formats/messages.h"
#include "platform/numtext.h"
#include "tools/cli/overview.h"
#include "tools/cli/stats.h"
#include "tools/cli/tool.h"

namespace cli {

analysis::Zone ZoneOf(const Options& o) {
  return o.utcOffset ? analysis::Zone::Fixed(*o.utcOffset) : analysis::Zone::System();
}

// Reads the logs onto `sink`; their lines and failures go to the dialogs seam, each with
// its file. False when a log failed.
bool ReadLogs(const Options& o, StderrDialogs& dialogs, analysis::TimelineSink& sink) {
  analysis::LogSetOptions set;
  if (o.render.start) set.start = analysis::GivenStart{o.render.start->date, o.render.start->time};
  set.utcOffsetMinutes = o.utcOffset;
  set.threads = o.jobs;
  analysis::LogSetReports reports;
  // One handler serves both kinds of report. The file is set before each message, since the
  // dialogs object is shared by all the logs.
  reports.line = reports.failed = [&](const std::string& file, const std::string& message) {
    dialogs.SetFile(file);
    dialogs.ShowMessage(message);
  };
  return analysis::ReadLogSet(o.logs, set, sink, reports);
}

namespace {

using formats::kHzDecimals;
using formats::kSecondDecimals;
using plat::FixedDecimals;

// The flush runs even after a short write, and its result counts too: text may still sit in the
// stream's buffer when fwrite reports success. The exit code is good only if the write, the flush
// and the reading all succeeded.
int Written(std::FILE* out, const std::string& text, bool ok) {
  const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  return std::fflush(out) == 0 && written && ok ? kExitOk : kExitLogFailed;
}

class GridTimeSink : public analysis::TimelineSink {
 public:
  // The callback holds this object's address, so a copied or moved sink would still fill the spans
  // of the old one. The vector is declared before the accumulator and therefore exists for as long
  // as the callback can be called.
  GridTimeSink() : grid_([this](const analysis::GridTimeSpan& s) { spans.push_back(s); }) {}
  void Value(int64_t second, int32_t, double hz) override { grid_.Value(second, hz); }
  void Run(int64_t first, const int32_t* periods, size_t count,
           const analysis::PeriodTable& table) override {
    // Takes a whole run at once; the accumulator asks for the frequency of value i, which the
    // table looks up by its period.
    grid_.Run(first, count, [&](size_t i) { return table.Known(periods[i]); });
  }
  void Missing(int64_t, int64_t) override { grid_.Gap(); }
  // To be called after the last value and before the spans are used, as GridTimeCommand does.
  void Finish() { grid_.Finish(); }
  std::vector<analysis::GridTimeSpan> spans;

 private:
  analysis::GridTimeAccumulator grid_;
};

class EventsSink : public analysis::TimelineSink {
 public:
  // Built like GridTimeSink: the callback appends to this very object, so it must stay where it
  // was constructed.
  explicit EventsSink(const analysis::EventSettings& settings)
      : detector_(settings, [this](const analysis::FrequencyEvent& e) { events.push_back(e); }) {}
  void Value(int64_t second, int32_t, double hz) override { detector_.Value(second, hz); }
  void Run(int64_t first, const int32_t* periods, size_t count,
           const analysis::PeriodTable& table) override {
    detector_.Run(first, count, [&](size_t i) { return table.Known(periods[i]); });
  }
  void Missing(int64_t, int64_t) override { detector_.Gap(); }
  void Finish() { detector_.Finish(); }
  std::vector<analysis::FrequencyEvent> events;

 private:
  analysis::EventDetector detector_;
};

// Each value as a line of CSV or of InfluxDB line protocol, written in blocks to `out`,
// or to `into` when that is given.
class LinesSink : public analysis::TimelineSink {
 public:
  // With `into` given, `out` is never touched and may be null.
  LinesSink(const Options& o, analysis::Zone& zone, std::FILE* out, std::string* into = nullptr)
      : influx_(o.csvFormat == "influx"), clock_(zone), out_(out), into_(into) {
    if (!influx_) {
      // The title line waits in the buffer, so it comes out at the final Flush even when no value
      // arrives.
      buffer_ = "time,period_us,frequency_hz\n";
      return;
    }
    prefix_ = InfluxName(o.measurement, false);
    for (const auto& [key, value] : o.tags)
      prefix_ += "," + InfluxName(key, true) + "=" + InfluxName(value, true);
    prefix_ += " frequency_hz=";
  }
  void Value(int64_t second, int32_t period, double hz) override { Line(second, period, hz, -1); }
  // The milliseconds are an optional array beside the periods; null means that the run lies on
  // whole seconds.
  void RunAt(int64_t first, const int32_t* periods, const int16_t* millis, size_t count,
             const analysis::PeriodTable& table) override {
    for (size_t i = 0; i < count; ++i)
      Line(first + int64_t(i), periods[i], table.Known(periods[i]), millis ? millis[i] : -1);
  }
  void Missing(int64_t, int64_t) override {}
  bool Flush() {
    if (into_)
      into_->append(buffer_);
    else
      ok_ = std::fwrite(buffer_.data(), 1, buffer_.size(), out_) == buffer_.size() && ok_;
    buffer_.clear();
    return ok_;
  }

 private:
  static constexpr size_t kBlock = 64 * 1024;

  // A value placed by time marks has its milliseconds (0 .. 999); -1: whole seconds.
  void Line(int64_t second, int32_t period, double hz, int millis) {
    // Room for any 64-bit number with its sign, 20 characters at most. The conversions add no
    // terminator, hence the appends up to the returned end.
    char text[32];
    char* end = text + sizeof text;
    if (influx_) {
      buffer_ += prefix_;
      buffer_ += Number(period, hz);
      buffer_ += ",period_us=";
      buffer_.append(text, std::to_chars(text, end, period).ptr);
      // The i marks the field as an integer in line protocol; the blank separates the fields from
      // the timestamp.
      buffer_ += "i ";
      buffer_.append(text, std::to_chars(text, end, second).ptr);
      if (millis >= 0) {
        Millis(text, millis);
        buffer_.append(text, 3);
        // Seconds, three digits of milliseconds and six zeros join to nanoseconds without
        // arithmetic: 1710511407 with 250 ms becomes 1710511407250000000.
        buffer_ += "000000\n";  // nanoseconds
      } else {
        buffer_ += "000000000\n";
      }
    } else {
      const char* time = clock_.At(second);
      if (millis >= 0) {
        // The fraction goes between the seconds and the offset: 14:03:27+01:00 with 47 ms becomes
        // 14:03:27.047+01:00.
        buffer_.append(time, kSecondsEnd);
        buffer_ += '.';
        Millis(text, millis);
        buffer_.append(text, 3);
        buffer_.append(time + kSecondsEnd, analysis::IsoClock::kLength - kSecondsEnd);
      } else {
        buffer_.append(time, analysis::IsoClock::kLength);
      }
      buffer_ += ',';
      buffer_.append(text, std::to_chars(text, end, period).ptr);
      buffer_ += ',';
      buffer_ += Number(period, hz);
      buffer_ += '\n';
    }
    // Checked after a whole line, so a block ends at a line end and may run slightly over the
    // limit. The last, partly filled block waits for the caller's Flush.
    if (buffer_.size() >= kBlock) Flush();
  }
  // Writes exactly three digits with leading zeros and no terminator: 47 gives 047.
  static void Millis(char* at, int millis) {
    at[0] = char('0' + millis / 100);
    at[1] = char('0' + millis / 10 % 10);
    at[2] = char('0' + millis % 10);
  }
  static constexpr size_t kSecondsEnd = 19;  // "2024-03-15T14:03:27": the offset follows

  // The frequency as the shortest text that reads back as the same double; each period's
  // text is made once.
  const std::string& Number(int32_t period, double hz) {
    // A period has one possible slot, its remainder by 1024. Periods 20000 and 21024 both fall
    // into slot 544 and replace each other, which costs a new conversion but never gives a wrong
    // text. The key is the period alone, so a period must always come with the same frequency.
    std::string& text = numbers_[size_t(period) % numbers_.size()];
    int32_t& of = periods_[size_t(period) % periods_.size()];
    // The empty text marks a slot not yet filled, even for a period equal to the initial -1.
    if (of != period || text.empty()) {
      of = period;
      text = plat::ExactNumber(hz);
    }
    return text;
  }

  bool influx_;
  analysis::IsoClock clock_;
  std::FILE* out_;
  std::string* into_;
  std::string prefix_, buffer_;
  std::vector<std::string> numbers_ = std::vector<std::string>(1024);
  std::vector<int32_t> periods_ = std::vector<int32_t>(1024, -1);
  bool ok_ = true;
};

}  // namespace

// Puts a backslash before commas and blanks, and before the equals sign only in tag keys and
// values: a=b stays as it is in a measurement and becomes a\=b in a tag.
std::string InfluxName(const std::string& text, bool tag) {
  std::string escaped;
  for (char c : text) {
    if (c == ',' || c == ' ' || (tag && c == '=')) escaped += '\\';
    escaped += c;
  }
  return escaped;
}

int CsvCommand(const Options& o, StderrDialogs& dialogs, std::FILE* out) {
  analysis::Zone zone = ZoneOf(o);
  LinesSink sink(o, zone, out);
  const bool ok = ReadLogs(o, dialogs, sink);
  // The sink's own buffer must reach the stream before the stream is flushed.
  const bool written = sink.Flush();
  return std::fflush(out) == 0 && written && ok ? kExitOk : kExitLogFailed;
}

// Appends to the text without clearing it. On false it still holds the title line, where the
// format has one, and the lines that were read.
bool CsvText(const Options& o, StderrDialogs& dialogs, std::string& text) {
  analysis::Zone zone = ZoneOf(o);
  LinesSink sink(o, zone, nullptr, &text);
  const bool ok = ReadLogs(o, dialogs, sink);
  sink.Flush();
  return ok;
}

std::string TableText(const std::vector<std::string>& titles,
                      const std::vector<std::vector<std::string>>& rows, size_t leftColumns,
                      bool csv) {
  std::vector<std::vector<std::string>> cells{titles};
  cells.insert(cells.end(), rows.begin(), rows.end());
  std::string out;
  if (csv) {
    for (const auto& row : cells) {
      for (size_t c = 0; c < row.size(); ++c) out += (c ? "," : "") + CsvField(row[c]);
      out += "\n";
    }
    return out;
  }
  // Sized by the titles, so no row may have more cells than there are titles.
  std::vector<size_t> width(titles.size(), 0);
  for (const auto& row : cells)
    for (size_t c = 0; c < row.size(); ++c) width[c] = std::max(width[c], row[c].size());
  for (const auto& row : cells) {
    std::string line;
    for (size_t c = 0; c < row.size(); ++c) {
      const std::string pad(width[c] - row[c].size(), ' ');
      if (c > 0) line += "  ";
      line += c < leftColumns ? row[c] + pad : pad + row[c];
    }
    // Drops the padding after the last cell. For a line of blanks only, the search gives npos, and
    // npos + 1 is 0, so the whole line goes.
    line.erase(line.find_last_not_of(' ') + 1);
    out += line + "\n";
  }
  return out;
}

int GridTimeCommand(const Options& o, StderrDialogs& dialogs, std::FILE* out) {
  GridTimeSink sink;
  const bool ok = ReadLogs(o, dialogs, sink);
  // Must come before the loop over the spans.
  sink.Finish();
  analysis::Zone zone = ZoneOf(o);
  std::vector<std::vector<std::string>> rows;
  int64_t seconds = 0;
  analysis::ExactSum total;
  double least = 0, greatest = 0;
  for (const analysis::GridTimeSpan& s : sink.spans) {
    rows.push_back({analysis::IsoTime(s.start, zone), analysis::IsoTime(s.end, zone),
                    std::to_string(s.Seconds()), FixedDecimals(s.deviation, kSecondDecimals),
                    FixedDecimals(s.minDeviation, kSecondDecimals),
                    FixedDecimals(s.maxDeviation, kSecondDecimals)});
    // The row has just been added, so a size of 1 means the first span, which sets both extremes;
    // starting from 0 would be wrong when all deviations lie on one side of it.
    least = rows.size() == 1 ? s.minDeviation : std::min(least, s.minDeviation);
    greatest = rows.size() == 1 ? s.maxDeviation : std::max(greatest, s.maxDeviation);
    seconds += s.Seconds();
    // Adds the unrounded deviations, so the total can differ in its last digit from the sum of the
    // rows shown.
    total.Add(s.deviation);
  }
  // Without a span there is no total row, only the titles.
  if (!rows.empty())
    rows.push_back(
        {"all", "", std::to_string(seconds), FixedDecimals(total.Value(), kSecondDecimals),
         FixedDecimals(least, kSecondDecimals), FixedDecimals(greatest, kSecondDecimals)});
  const std::string text =
      TableText({"start", "end", "seconds", "deviation_s", "min_deviation_s", "max_deviation_s"},
                rows, 2, o.csv);
  return Written(out, text, ok);
}

bool QualityTable(const Options& o, StderrDialogs& dialogs, Table& table) {
  analysis::Zone zone = ZoneOf(o);
  // Whatever is neither month nor all counts as day.
  const analysis::QualityBy by = o.by == "month" ? analysis::QualityBy::Month
                                 : o.by == "all" ? analysis::QualityBy::All
                                                 : analysis::QualityBy::Day;
  // The lookup's result is dereferenced, so the profile's name must be a known one by now.
  analysis::QualityAccumulator quality(*analysis::ProfileNamed(o.profile), by, zone);
  const bool ok = ReadLogs(o, dialogs, quality);
  // These 19 titles follow the order of the cells pushed below: eight figures, six percentiles,
  // four counts and the grid time. A column added here needs its cell at the same place there.
  table.titles = {"period",    "values",       "gaps_s",       "overlaps_s", "mean_hz",
                  "stddev_hz", "min_hz",       "max_hz",       "p01_hz",     "p05_hz",
                  "p10_hz",    "p90_hz",       "p95_hz",       "p99_hz",     "below_s",
                  "above_s",   "beyond_max_s", "not_restored", "gridtime_s"};
  table.rows.clear();
  for (const analysis::QualityRow& r : quality.Rows()) {
    std::vector<std::string> row{r.period,
                                 std::to_string(r.values),
                                 std::to_string(r.gaps),
                                 std::to_string(r.overlaps),
                                 FixedDecimals(r.mean, kHzDecimals),
                                 FixedDecimals(r.stddev, kHzDecimals),
                                 FixedDecimals(r.min, kHzDecimals),
                                 FixedDecimals(r.max, kHzDecimals)};
    for (double p : r.percentile) row.push_back(FixedDecimals(p, kHzDecimals));
    for (int64_t n : {r.below, r.above, r.beyondMax, r.notRestored})
      row.push_back(std::to_string(n));
    row.push_back(FixedDecimals(r.gridTime, kSecondDecimals));
    table.rows.push_back(row);
  }
  // The table is filled even when this is false; it then lacks what could not be read.
  return ok;
}

int QualityCommand(const Options& o, StderrDialogs& dialogs, std::FILE* out) {
  Table table;
  const bool ok = QualityTable(o, dialogs, table);
  return Written(out, TableText(table.titles, table.rows, 1, o.csv), ok);
}

int EventsCommand(const Options& o, StderrDialogs& dialogs, std::FILE* out) {
  EventsSink sink(o.events);
  const bool ok = ReadLogs(o, dialogs, sink);
  sink.Finish();
  analysis::Zone zone = ZoneOf(o);
  std::vector<std::vector<std::string>> rows;
  for (const analysis::FrequencyEvent& e : sink.events)
    rows.push_back(formats::EventFields(e, zone));
  const std::vector<std::string> titles(formats::kEventFieldNames.begin(),
                                        formats::kEventFieldNames.end());
  const std::string text = TableText(titles, rows, 2, o.csv);
  return Written(out, text, ok);
}

int OverviewCommand(const Options& o, StderrDialogs& dialogs) {
  // Checked before the logs are read, so a wrong name costs no long run. The comparison is exact:
  // .PNG is refused.
  const std::string ext = std::filesystem::path(o.output).extension().string();
  if (ext != ".bmp" && ext != ".png") {
    dialogs.SetFile("");
    dialogs.ShowMessage("tavrolin-tool: the output's name must end in .bmp or .png");
    return kExitUsage;
  }
  analysis::Zone zone = ZoneOf(o);
  // The sink keeps a reference to the zone, which must therefore outlive it.
  OverviewSink values(zone);
  const bool ok = ReadLogs(o, dialogs, values);
  dialogs.SetFile(o.output);
  if (values.Empty()) {
    dialogs.ShowMessage("no values to draw: the overview is not written");
    return kExitLogFailed;
  }
  try {
    const std::unique_ptr<chart::TBitmap> image =
        DrawOverview(values, o.render.width, o.render.height, o.render.ymin, o.render.ymax);
    SaveImage(*image, o.output);
  } catch (const std::exception& e) {
    dialogs.SetFile("");  // the message names the image
    dialogs.ShowMessage(e.what());
    return kExitLogFailed;
  }
  // The image is written from the logs that could be read, but one failed log still makes the exit
  // code a failure.
  return ok ? kExitOk : kExitLogFailed;
}

}  // namespace cli

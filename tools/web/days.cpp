/*
 * Works out figures for a local day, for a month or since an instant by replaying the folder's
 * logs through time line sinks. Day, Month and EventsSince pick the logs by the date in their
 * names, beginning one day early, and Read feeds them to a sink that keeps what was asked for. Day
 * and Month first compare the logs' names, sizes and times with those kept beside the last result,
 * and read again only when they differ. The mutex covers just the two maps, so the reading runs
 * unlocked.
 */
#include "tools/web/days.h"

#include <algorithm>

#include "analysis/logset.h"
#include "tools/web/api.h"

namespace web {

namespace fs = std::filesystem;

namespace {

// A limit for each of the two maps; one that reaches it is emptied whole before the next entry.
constexpr size_t kKeptDays = 64;
constexpr int kThreads = 2;  // a small machine records beside it

// Every second of the logs goes to the quality figures and the events, as over the whole
// set of logs; the values of [from, to) are kept.
class DaySink : public analysis::TimelineSink {
 public:
  DaySink(int64_t from, int64_t to, analysis::Zone& zone, DayFigures& day)
      : from_(from),
        to_(to),
        day_(day),
        quality_(*analysis::ProfileNamed("ce"), analysis::QualityBy::Day, zone),
        detector_({}, [this](const analysis::FrequencyEvent& e) {
          // Judged by its start alone: an event that begins at to_ belongs to the next day. The
          // callback holds this, so the sink must stay where it was built.
          if (e.start >= from_ && e.start < to_) day_.events.push_back(e);
        }) {}
  void Value(int64_t second, int32_t period, double hz) override {
    if (second >= from_ && second < to_) day_.values.push_back({second, period, hz});
    quality_.Value(second, period, hz);
    detector_.Value(second, hz);
  }
  void Missing(int64_t from, int64_t to) override {
    quality_.Missing(from, to);
    detector_.Gap();
  }
  void Overlap(int64_t from, int64_t to) override { quality_.Overlap(from, to); }
  void Finish() {
    // Call once after the reading: events the detector still gives here land in day_.events, and
    // quality is filled nowhere else.
    detector_.Finish();
    const std::string date = DateText(day_.date);
    // The day before can have a row too, hence the match by text, such as 2024-03-15.
    for (const analysis::QualityRow& row : quality_.Rows())
      if (row.period == date) day_.quality = row;
  }

 private:
  int64_t from_, to_;
  DayFigures& day_;
  analysis::QualityAccumulator quality_;
  analysis::EventDetector detector_;
};

class EventsSink : public analysis::TimelineSink {
 public:
  explicit EventsSink(int64_t since)
      : detector_({}, [this, since](const analysis::FrequencyEvent& e) {
          if (e.start >= since) events.push_back(e);
        }) {}
  void Value(int64_t second, int32_t, double hz) override { detector_.Value(second, hz); }
  void Missing(int64_t, int64_t) override { detector_.Gap(); }
  void Finish() { detector_.Finish(); }
  std::vector<analysis::FrequencyEvent> events;

 private:
  analysis::EventDetector detector_;
};

bool Read(const std::vector<std::string>& files, analysis::TimelineSink& sink,
          std::vector<std::string>& failures) {
  analysis::LogSetOptions options;
  options.threads = kThreads;
  analysis::LogSetReports reports;
  reports.line = [](const std::string&, const std::string&) {};  // a bad line: a gap
  reports.failed = [&](const std::string& file, const std::string& message) {
    failures.push_back(fs::u8path(file).filename().u8string() + ": " + message);
  };
  return analysis::ReadLogSet(files, options, sink, reports);
}

int64_t DayNumber(const analysis::CivilDate& d) {
  return analysis::DaysFromCivil(d);
}

}  // namespace

std::optional<analysis::CivilDate> DateOfLogName(const std::string& name) {
  if (!IsLogName(name)) return std::nullopt;
  // NetzLog_20240315_… gives 20240315, then 2024-03-15; ParseDate turns down a day such as
  // 2024-02-30. The IsLogName test has to come first, since substr throws on a name shorter than
  // 8.
  const std::string digits = name.substr(8, 8);
  return ParseDate(digits.substr(0, 4) + "-" + digits.substr(4, 2) + "-" + digits.substr(6, 2));
}

std::vector<analysis::CivilDate> DayReader::Days() const {
  std::vector<int64_t> days;
  for (const std::string& name : logs_.Names())
    if (std::optional<analysis::CivilDate> d = DateOfLogName(name)) days.push_back(DayNumber(*d));
  std::sort(days.begin(), days.end(), std::greater<>());
  // unique drops equal neighbours only, so the sort has to come first; two logs begun on one day
  // give one entry.
  days.erase(std::unique(days.begin(), days.end()), days.end());
  std::vector<analysis::CivilDate> dates;
  for (int64_t d : days) dates.push_back(analysis::CivilFromDays(d));
  return dates;
}

std::vector<std::string> DayReader::LogsBetween(int64_t firstDay, int64_t lastDay) const {
  std::vector<std::string> names;
  for (const std::string& name : logs_.Names()) {
    std::optional<analysis::CivilDate> d = DateOfLogName(name);
    if (d && DayNumber(*d) >= firstDay && DayNumber(*d) <= lastDay) names.push_back(name);
  }
  return names;
}

std::string DayReader::Versions(const std::vector<std::string>& names) const {
  std::string text;
  for (const std::string& name : names) {
    std::error_code ec;
    const fs::path path = folder_ / name;
    // With an error code a log that has vanished does not throw: it yields the library's failure
    // values, which change the text and so force a new read.
    const uintmax_t size = fs::file_size(path, ec);
    const auto written = fs::last_write_time(path, ec).time_since_epoch().count();
    text += name + " " + std::to_string(size) + " " + std::to_string(written) + "\n";
  }
  return text;
}

std::shared_ptr<const DayFigures> DayReader::Day(const analysis::CivilDate& date) {
  const int64_t day = DayNumber(date);
  const std::vector<std::string> names = LogsBetween(day - 1, day);
  // Taken before the reading: a log that grows meanwhile leaves an older text beside newer
  // figures, and the next call reads again.
  const std::string versions = Versions(names);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = days_.find(day);
    if (it != days_.end() && it->second.versions == versions) return it->second.day;
  }
  auto figures = std::make_shared<DayFigures>();
  figures->date = date;
  analysis::Zone zone = analysis::Zone::System();
  // Both ends are local midnights, so a day on which the clocks go forward an hour spans 82800
  // seconds, not 86400.
  const int64_t from = zone.UtcOfLocal(day * analysis::kSecondsPerDay);
  const int64_t to = zone.UtcOfLocal((day + 1) * analysis::kSecondsPerDay);
  DaySink sink(from, to, zone, *figures);
  std::vector<std::string> files;
  for (const std::string& name : names) files.push_back((folder_ / name).u8string());
  Read(files, sink, figures->failures);
  sink.Finish();
  std::lock_guard<std::mutex> lock(mutex_);
  // Callers that still hold a day keep it alive through their shared_ptr.
  if (days_.size() >= kKeptDays) days_.clear();
  days_[day] = {versions, figures, std::nullopt};
  return figures;
}

std::optional<analysis::QualityRow> DayReader::Month(int year, int month) {
  const int64_t first = DayNumber({year, month, 1});
  // The first of the next month less a day: for 2024-12 that is 2025-01-01 less one, 2024-12-31.
  const int64_t last =
      DayNumber({month == 12 ? year + 1 : year, month == 12 ? 1 : month + 1, 1}) - 1;
  const std::vector<std::string> names = LogsBetween(first - 1, last);
  const std::string versions = Versions(names);
  // No two months share a key: 2024-12 gives 24300 and 2025-01 gives 24301.
  const int64_t key = int64_t(year) * 12 + month;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = months_.find(key);
    if (it != months_.end() && it->second.versions == versions) return it->second.month;
  }
  analysis::Zone zone = analysis::Zone::System();
  analysis::QualityAccumulator quality(*analysis::ProfileNamed("ce"), analysis::QualityBy::Month,
                                       zone);
  std::vector<std::string> files, failures;
  for (const std::string& name : names) files.push_back((folder_ / name).u8string());
  Read(files, quality, failures);
  std::optional<analysis::QualityRow> row;
  const std::string period = DateText({year, month, 1}).substr(0, 7);
  for (const analysis::QualityRow& r : quality.Rows())
    if (r.period == period) row = r;
  std::lock_guard<std::mutex> lock(mutex_);
  if (months_.size() >= kKeptDays) months_.clear();
  // A month without a row is kept as well, so it need not be read again while its logs stay the
  // same.
  months_[key] = {versions, nullptr, row};
  return row;
}

std::vector<analysis::FrequencyEvent> DayReader::EventsSince(int64_t since) {
  analysis::Zone zone = analysis::Zone::System();
  const int64_t day = analysis::FloorDiv(zone.LocalOf(since), analysis::kSecondsPerDay);
  std::vector<std::string> files, failures;
  // INT64_MAX sets no last day. Nothing is kept here, so each call reads the logs again.
  for (const std::string& name : LogsBetween(day - 1, INT64_MAX))
    files.push_back((folder_ / name).u8string());
  EventsSink sink(since);
  Read(files, sink, failures);
  sink.Finish();
  return sink.events;
}

}  // namespace web

// The recorder's folder by local calendar day, on the time line tavrolin-tool reads (every
// log of the day, overlaps and gaps as the analysis settles them): a day's values, its
// quality figures, its events, a month's quality row, the events since an instant. A day
// read is kept until one of its logs changes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "analysis/events.h"
#include "analysis/quality.h"
#include "analysis/timemodel.h"
#include "tools/web/logfiles.h"

namespace web {

struct DayValue {
  int64_t second;  // UTC, since 1970
  int32_t period;  // microseconds
  double hz;       // as the program decodes it
};

struct DayFigures {
  analysis::CivilDate date;
  std::vector<DayValue> values;                  // in time order
  std::optional<analysis::QualityRow> quality;   // none without values
  std::vector<analysis::FrequencyEvent> events;  // those beginning that day
  std::vector<std::string> failures;             // "file: why" of logs that could not be read
};

// "NetzLog_yyyymmdd_…": the day the log began.
std::optional<analysis::CivilDate> DateOfLogName(const std::string& name);

class DayReader {
 public:
  explicit DayReader(std::filesystem::path folder) : folder_(std::move(folder)), logs_(folder_) {}

  // The days whose logs the folder holds, newest first.
  std::vector<analysis::CivilDate> Days() const;
  // The day's values and figures from the logs begun that day and the day before.
  std::shared_ptr<const DayFigures> Day(const analysis::CivilDate& date);
  // The month's quality row ("yyyy-mm"), as "tavrolin-tool quality --by month" gives it
  // over the month's logs; none without values.
  std::optional<analysis::QualityRow> Month(int year, int month);
  // The events that begin at `since` (UTC) or later, oldest first.
  std::vector<analysis::FrequencyEvent> EventsSince(int64_t since);

 private:
  // The logs begun from `first` to `last` (inclusive), in the order of their names.
  std::vector<std::string> LogsBetween(int64_t firstDay, int64_t lastDay) const;
  struct Kept {
    std::string versions;  // the logs' names, sizes and times
    std::shared_ptr<const DayFigures> day;
    std::optional<analysis::QualityRow> month;
  };
  std::string Versions(const std::vector<std::string>& names) const;

  std::filesystem::path folder_;
  LogFolder logs_;
  std::mutex mutex_;
  std::map<int64_t, Kept> days_, months_;  // by day since 1970, by year * 12 + month
};

}  // namespace web

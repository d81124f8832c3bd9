// What the recorder's server says to machines: the state now as JSON (/api/now), the
// Prometheus text exposition (/metrics), and the query parameters they take, read
// strictly: a parameter the address does not take, or a date or an instant that is none,
// is refused with a message that says what was expected.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "analysis/events.h"
#include "analysis/timemodel.h"
#include "tools/web/days.h"
#include "tools/web/feed.h"

namespace web {

struct Query {
  std::map<std::string, std::string> values;  // decoded
  std::string error;                          // "" when the query was good
};
// "a=1&b=2", percent-decoded ("+" is a space), each name once and one of `allowed`.
Query ParseQuery(const std::string& text, const std::vector<std::string>& allowed);

// "yyyy-mm-dd", a day of the calendar.
std::optional<analysis::CivilDate> ParseDate(const std::string& text);
// "yyyy-mm-ddThh:mm:ss" with ".mmm" or not, then "Z", "+hh:mm" or "-hh:mm" (a "+" that
// came as a space counts), or nothing for the recorder's local time: seconds since
// 1970-01-01 00:00 UTC, rounded down.
std::optional<int64_t> ParseInstant(const std::string& text, analysis::Zone& zone);
// "2024-03-15".
std::string DateText(const analysis::CivilDate& date);

// /api/now: {"time":…,"frequency_hz":…,"period_us":…,"state":…,"state_since":…,
// "state_text":…,"device_present":…,"grid_time":{…}|null,"last_event":{…}|null,
// "note":…|null}.
std::string NowJson(const Feed::Snapshot& now);

// /metrics. `synchronised`: whether the system says its clock is synchronised; none when
// it cannot say.
std::string MetricsText(const Feed::Snapshot& now, std::optional<bool> synchronised);

// /api/day: {"date":"2024-03-15","values":[[1710457200,50.0025,19999],…],"failures":[…]},
// each value its second (UTC, since 1970), Hz as the program decodes it, the period in µs.
// Only the values from second `from` on.
std::string DayJson(const DayFigures& day, int64_t from = INT64_MIN);
// /api/day?format=csv: what "tavrolin-tool csv" prints for the day's values.
std::string DayCsv(const DayFigures& day, int64_t from = INT64_MIN);
// /api/events: {"events":[{…},…]}, each as the stream tells it.
std::string EventsJson(const std::vector<analysis::FrequencyEvent>& events);

}  // namespace web

#include "gridwatch/gridwatch.h"

#include <algorithm>
#include <charconv>
#include <exception>

#include "analysis/logread.h"
#include "live/decode.h"

namespace {

// As tavrolin-tool prints its figures: fixed decimals, "." whatever the locale.
std::string Fixed(double value, int decimals) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  return std::string(buf, r.ptr);
}

constexpr int kHzDecimals = 6, kSecondDecimals = 6, kMhzDecimals = 3;

const char* const kEventNames[] = {"start",      "direction", "f_start_hz",    "extreme_hz",
                                   "extreme_at", "delta_mhz", "max_rocof_hz_s"};

bool IsNumber(size_t field) {
  return field != 0 && field != 1 && field != 4;
}

}  // namespace

GridWatch::GridWatch(analysis::Zone zone, const analysis::EventSettings& events)
    : zone_(zone),
      gridTime_([](const analysis::GridTimeSpan&) {}),
      events_(events, [this](const analysis::FrequencyEvent& e) { Found(e); }) {}

GridWatch::~GridWatch() = default;

void GridWatch::RemoveListener(GridWatchListener* listener) {
  listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

// A log that goes on right after the last line (a new day) continues the span; any other
// (after a loss, a full disk, a new start, or one that begins before the last line's
// second) begins a new one.
void GridWatch::LogStarted(const std::string&, const std::string& header) {
  int64_t start;
  try {
    start = zone_.UtcOfLocal(analysis::LocalSecondsOf(header.substr(0, 10), header.substr(11, 8)));
  } catch (const std::exception&) {
    inLog_ = false;  // no time for its values: they are left out
    Break();
    return;
  }
  if (!inLog_ || start != next_) Break();
  inLog_ = true;
  next_ = start;
}

void GridWatch::ValueLogged(const std::string& value, double) {
  // As the log is read back: a line of another length takes no second, one that is no
  // period above 0 leaves its second without a value.
  if (!inLog_ || value.size() != 5) return;
  const int64_t second = next_++;
  const int32_t period = analysis::PeriodOfLine(value.c_str());
  if (period <= 0) return;
  const double hz = PeriodToFrequency(std::to_string(period));
  gridTime_.Value(second, hz);
  events_.Value(second, hz);
  const analysis::GridTimeSpan span = *gridTime_.Current();
  const int64_t minute = analysis::FloorDiv(second, 60);
  const bool newMinute = minute != minute_ || span.start == second;
  minute_ = minute;
  if (span.start != spanStart_) {
    spanStart_ = span.start;
    spanText_ = analysis::IsoTime(span.start, zone_);
  }
  json_.assign("{\"time\":\"").append(clock_.At(second)).append("\",\"deviation_s\":");
  json_.append(Fixed(span.deviation, kSecondDecimals)).append(",\"span_start\":\"");
  json_.append(spanText_).append("\"}");
  for (GridWatchListener* l : listeners_) l->GridTimeMoved(json_, newMinute);
}

void GridWatch::StatusChanged(RecordingStatus status) {
  if (status == RecordingStatus::Recording) return;
  inLog_ = false;
  Break();
  if (status == RecordingStatus::Stopped) events_.Finish();  // what is pending is told
}

void GridWatch::Break() {
  gridTime_.Gap();
  events_.Gap();
}

std::vector<std::string> GridWatch::EventFields(const analysis::FrequencyEvent& e,
                                                analysis::Zone& zone) {
  return {analysis::IsoTime(e.start, zone),     e.drop ? "drop" : "rise",
          Fixed(e.startHz, kHzDecimals),        Fixed(e.extremeHz, kHzDecimals),
          analysis::IsoTime(e.extremeAt, zone), Fixed(e.DeltaMhz(), kMhzDecimals),
          Fixed(e.maxRocof, kHzDecimals)};
}

void GridWatch::Found(const analysis::FrequencyEvent& e) {
  const std::vector<std::string> f = EventFields(e, zone_);
  std::string json = "{";
  for (size_t i = 0; i < f.size(); ++i)
    json += std::string(i ? "," : "") + "\"" + kEventNames[i] +
            "\":" + (IsNumber(i) ? f[i] : "\"" + f[i] + "\"");
  json += "}";
  const std::string line = "frequency event: " + f[1] + " from " + Fixed(e.startHz, 3) + " Hz to " +
                           Fixed(e.extremeHz, 3) + " Hz (" + Fixed(e.DeltaMhz(), 1) +
                           " mHz, at most " + Fixed(e.maxRocof, 3) + " Hz/s) at " + f[0];
  for (GridWatchListener* l : listeners_) l->EventFound(json, line);
}

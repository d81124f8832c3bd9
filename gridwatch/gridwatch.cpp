#include "gridwatch/gridwatch.h"

#include <algorithm>
#include <exception>

#include "analysis/logread.h"
#include "formats/messages.h"
#include "live/decode.h"

GridWatch::GridWatch(analysis::Zone zone, const analysis::EventSettings& events)
    : zone_(zone),
      gridTime_([](const analysis::GridTimeSpan&) {}),
      events_(events, [this](const analysis::FrequencyEvent& e) { Found(e); }) {}

GridWatch::~GridWatch() = default;

void GridWatch::RemoveListener(GridWatchListener* listener) {
  listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

// A log that goes on right after the last value (a new day) continues the span; any
// other begins a new one, as its first value's second shows.
void GridWatch::LogStarted(const std::string&, const std::string&) {
  inLog_ = true;
}

void GridWatch::ValueLogged(const std::string& value, double, int64_t utcMs) {
  // As the log is read back: a line of another length takes no second, one that is no
  // period above 0 leaves its second without a value.
  if (!inLog_ || value.size() != 5) return;
  const int64_t second = analysis::FloorDiv(utcMs, 1000);
  if (second == last_) return;
  if (second < last_) Break();
  last_ = second;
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
  formats::GridTimeMessage(json_, clock_.At(second), span.deviation, spanText_);
  for (GridWatchListener* l : listeners_) l->GridTimeMoved(json_, newMinute);
}

void GridWatch::StatusChanged(RecordingStatus status) {
  if (status == RecordingStatus::Recording) return;
  inLog_ = false;
  last_ = INT64_MIN;
  Break();
  if (status == RecordingStatus::Stopped) events_.Finish();  // what is pending is told
}

void GridWatch::Break() {
  gridTime_.Gap();
  events_.Gap();
}

void GridWatch::Found(const analysis::FrequencyEvent& e) {
  const std::string json = formats::EventMessage(e, zone_);
  const std::string line = formats::EventLine(e, zone_);
  for (GridWatchListener* l : listeners_) l->EventFound(json, line);
}

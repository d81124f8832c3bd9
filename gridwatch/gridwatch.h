// The grid analysis of a live recording, value by value at the second where the log's
// time marks place it (as tavrolin-tool reads the log): the grid time deviation since
// the current span began, and the frequency events with the detector's defaults. A loss
// of the device, a full disk (which ends the log), a new start, a second left without a
// value and a clock set back begin a new span; a value in the second of the one before
// is left out, that second has its value.
//
// It runs on the recorder's thread and tells its listeners there; they pass it on (a
// status line, the web page, MQTT) without waiting.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/events.h"
#include "analysis/gridtime.h"
#include "analysis/timemodel.h"
#include "live/recordingobserver.h"

class GridWatchListener {
 public:
  virtual ~GridWatchListener() = default;
  // After each value: {"time":…,"deviation_s":…,"span_start":…}, the value's moment, the
  // deviation after it and its span's first moment. `newMinute` at a span's first value
  // and at the first value of each minute.
  virtual void GridTimeMoved(const std::string& /*json*/, bool /*newMinute*/) {}
  // An event, once its minute has passed: {"start":…,"direction":…,"f_start_hz":…,
  // "extreme_hz":…,"extreme_at":…,"delta_mhz":…,"max_rocof_hz_s":…} with the fields and
  // figures of tavrolin-tool events, and the status line that tells it (both
  // formats/messages.h).
  virtual void EventFound(const std::string& /*json*/, const std::string& /*line*/) {}
};

class GridWatch : public RecordingObserver {
 public:
  explicit GridWatch(analysis::Zone zone = analysis::Zone::System(),
                     const analysis::EventSettings& events = {});
  ~GridWatch() override;
  GridWatch(const GridWatch&) = delete;
  GridWatch& operator=(const GridWatch&) = delete;

  // Listeners must outlive the watch or be removed first.
  void AddListener(GridWatchListener* listener) { listeners_.push_back(listener); }
  void RemoveListener(GridWatchListener* listener);

  void LogStarted(const std::string& name, const std::string& header) override;
  void ValueLogged(const std::string& value, double frequency, int64_t utcMs) override;
  void StatusChanged(RecordingStatus status) override;

 private:
  void Break();
  void Found(const analysis::FrequencyEvent& e);

  analysis::Zone zone_;
  // Each value's grid time message is made in place: the times' texts are kept from one
  // value to the next, and the message's string keeps its room.
  analysis::IsoClock clock_{zone_};
  int64_t spanStart_ = INT64_MIN;  // the span whose first moment `spanText_` is
  std::string spanText_, json_;
  analysis::GridTimeAccumulator gridTime_;
  analysis::EventDetector events_;
  std::vector<GridWatchListener*> listeners_;
  bool inLog_ = false;        // values of a log come
  int64_t last_ = INT64_MIN;  // the second of the last value taken
  int64_t minute_ = INT64_MIN;
};

// What waits to be published, handed from the recorder's thread to the publishing thread.
// Values keep their order and are bounded: when full, the oldest value goes and is
// counted. Changes of status keep their place among the values and are never dropped;
// two in a row collapse to the later one. Putting never waits for the publisher.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

#include "live/recordingobserver.h"
#include "platform/datetime.h"

struct OutboxEntry {
  bool isStatus = false;
  RecordingStatus status = RecordingStatus::Stopped;  // when isStatus
  std::string why;                                    // with it: why the recording ended by itself
  plat::TDateTime when = 0;                           // else the value
  std::string value;
  double frequency = 0;
  // A message of the grid analysis for <topic>/<subtopic> ("event", "gridtime"), its JSON
  // in `value`; "" for the others.
  std::string subtopic;
  bool retain = false;
};

class Outbox {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  explicit Outbox(size_t capacity);

  void PutValue(plat::TDateTime when, const std::string& value, double frequency);
  void PutStatus(RecordingStatus status, const std::string& why = "");
  // Messages are not dropped for values. A retained one replaces one of its subtopic still
  // queued (only the newest counts); of the others the newest kMaxMessages are kept.
  void PutMessage(const std::string& subtopic, const std::string& json, bool retain);
  static constexpr size_t kMaxMessages = 64;

  // The publishing thread's side. Waits until `until`, or until Close, or (when
  // `forEntries`) until something waits; false once closed.
  bool Wait(TimePoint until, bool forEntries);
  std::optional<OutboxEntry> Take();  // the oldest entry; entries can be taken after Close
  void Close();
  bool Closed() const;
  void CountDropped(uint64_t n);  // values taken that could not be handed on

  uint64_t Dropped() const;
  size_t Size() const;

 private:
  void DropOldestValue();

  const size_t capacity_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<OutboxEntry> entries_;
  size_t values_ = 0;
  uint64_t dropped_ = 0;
  bool closed_ = false;
  bool waitingForEntries_ = false;  // the publisher waits to be woken by an entry
};

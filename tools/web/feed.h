// What the web page shows of a live recording, handed from the recorder's thread to the
// server's threads: the newest value, the state, the grid time and the last events, and
// a bounded list of messages that every stream follows in order.
//
// The recorder's calls only put a message in the list; they never wait for a reader,
// and wake none. A value is kept as its figures and made text by the server's thread
// that reads it, so the recorder spends no time formatting. While streams are open, a
// thread of the feed's own looks for new messages every kPoll and wakes the streams. A
// reader that falls behind by more than the list holds is told so and is dropped by the
// server, never waited for.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "formats/messages.h"
#include "live/recordingobserver.h"

namespace web {

// One server-sent event: its type ("frequency", "status", "gridtime", "event") and its
// data, the JSON the MQTT messages carry.
struct FeedMessage {
  uint64_t id = 0;
  std::string type;
  std::string data;
};

class Feed : public RecordingObserver {
 public:
  static constexpr size_t kMaxStreams = 32;
  static constexpr size_t kLastEvents = 10;
  // How often the streams are looked after: the latency it adds is half of it.
  static constexpr std::chrono::milliseconds kPoll{2};

  // `port` is the device the recorder reads, for the waiting state's text.
  explicit Feed(std::string port, size_t capacity = 4096);
  ~Feed() override;
  Feed(const Feed&) = delete;
  Feed& operator=(const Feed&) = delete;

  // The recorder's thread.
  void ValueAccepted(plat::TDateTime when, const std::string& value, double frequency) override;
  void StatusChanged(RecordingStatus status) override;
  // A message of the live analysis: "gridtime" replaces the last one, "event" adds to the
  // last events.
  void Put(const std::string& type, const std::string& data);
  // The log being written: today's chart is its image.
  void LogStarted(const std::string& name, const std::string& header) override;

  // The server's threads.
  struct Snapshot {
    std::string frequency;  // "" before the first value
    std::string status;
    std::string gridtime;             // "" before the first
    std::vector<std::string> events;  // oldest first
    std::string log;                  // the file name of the last log begun; "" before
    uint64_t next = 0;                // the id of the next message
  };
  Snapshot Now() const;

  enum class Read { Messages, Timeout, Behind, Closed };
  // The messages from id `next` on into `out` (next moves past them), waiting until
  // `until` for the first. Behind: messages from `next` were dropped already.
  Read Wait(uint64_t& next, std::vector<FeedMessage>& out,
            std::chrono::steady_clock::time_point until);
  // A stream begins (false when kMaxStreams are open) and ends.
  bool Join();
  void Leave();
  // Ends every wait: the server stops.
  void Close();

 private:
  // A value as the recorder gave it; its message's text is made when it is read.
  struct Value {
    plat::TDateTime when = 0;
    int utcOffsetMinutes = 0;
    std::string line;  // short: kept in the string itself
    double frequency = 0;
  };
  struct Entry {
    uint64_t id = 0;
    std::string type;  // "" for a value
    std::string data;
    Value value;
  };
  static FeedMessage MessageOf(const Entry& e);
  static std::string FrequencyText(const Value& v);

  // The place of the next message (under the lock): a ring of `capacity_` whose
  // strings keep their room, so that a message in steady running allocates nothing.
  Entry& NextEntry();
  uint64_t FirstKept() const;  // the id of the oldest message kept (under the lock)
  void WakeReaders();

  const std::string port_;
  const size_t capacity_;
  formats::OffsetCache offsets_;  // the recorder's thread's own

  mutable std::mutex mutex_;
  std::condition_variable wake_;    // the readers
  std::condition_variable posted_;  // the waker: a stream began, or the end
  std::thread waker_;               // from the first stream on
  std::vector<Entry> messages_;     // the message of id i at (i - 1) % capacity_
  uint64_t next_ = 1;
  bool closed_ = false;
  size_t streams_ = 0;
  Value last_;  // the newest value
  bool valued_ = false;
  std::string status_, gridtime_, log_;
  std::deque<std::string> events_;
};

}  // namespace web

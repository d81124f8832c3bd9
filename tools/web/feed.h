// What the web page shows of a live recording, handed from the recorder's thread to the
// server's threads: the newest value, the state, the grid time and the last events, the
// counts a monitoring system reads, and a bounded list of messages that every stream
// follows in order.
//
// The recorder's calls put a message in the list and never wait for a reader. A value is
// kept as its figures and made text by the server's thread that reads it. A stream is
// woken by the message it waits for, never by a clock that looks: a full-rate stream by
// every message, a stream of a value a second (what a page takes) too, but it sends a
// value at once only when it has sent none for a second, and else holds it until the
// second since its last is over. The recorder wakes at most one thread, the
// feed's relay, which wakes the streams: a wake-up of many threads would cost the
// recording thread their scheduling. A reader that falls behind by more than the list holds
// is told so and is dropped by the server, never waited for.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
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
  static constexpr size_t kMaxStreamsPerClient = 8;
  static constexpr size_t kLastEvents = 10;
  // A page's stream sends a value at most once a second. One that comes a little before
  // the second is over still goes at once: a device's line a second comes early now and
  // then, and a clock a little fast would else hold its values ever longer.
  static constexpr std::chrono::milliseconds kPageGap{1000}, kPageEarly{50};

  // The monotonic clock the streams keep their seconds by; tests give their own.
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // `port` is the device the recorder reads, for the waiting state's text.
  explicit Feed(std::string port, size_t capacity = 4096,
                Clock clock = std::chrono::steady_clock::now);
  ~Feed() override;
  Feed(const Feed&) = delete;
  Feed& operator=(const Feed&) = delete;

  // The recorder's thread.
  void ValueAccepted(plat::TDateTime when, const std::string& value, double frequency) override;
  void ValueLogged(const std::string& value, double frequency, int64_t utcMs) override;
  void ValueRefused(RefusedLine why) override;
  void StatusChanged(RecordingStatus status) override;
  void RecordingEnded(const std::string& why) override;
  // A note of the recorder's on its clock: a "note" message {"time":…,"text":…}.
  void ClockNoted(const std::string& text) override;
  // A message of the live analysis: "gridtime" replaces the last one, "event" adds to the
  // last events; "note" is a line the recorder says about itself.
  void Put(const std::string& type, const std::string& data);
  // The log being written: today's chart is its image.
  void LogStarted(const std::string& name, const std::string& header) override;

  // The server's threads.
  struct Counts {
    uint64_t logged = 0;
    uint64_t notLogged = 0;   // accepted, but the log could not take them
    uint64_t unreadable = 0;  // lines that are no period
    uint64_t gated = 0;       // too far from the value before
    uint64_t drops = 0, rises = 0;
  };
  struct Snapshot {
    std::string frequency;     // "" before the first value
    plat::TDateTime when = 0;  // local
    int offset = 0;            // its minutes ahead of UTC
    double hz = 0;
    std::string status;  // its message
    RecordingStatus state = RecordingStatus::Stopped;
    std::string gridtime;             // "" before the first
    std::vector<std::string> events;  // oldest first
    std::string note;                 // the recorder's last note about itself; "" before
    std::string log;                  // the file name of the last log begun; "" before
    Counts counts;
    uint64_t next = 0;  // the id of the next message
  };
  Snapshot Now() const;

  // Where a stream is in the list, and what it takes.
  struct Cursor {
    uint64_t next = 0;
    bool full = false;  // every value; else at most one a second with its least and greatest
    // A value a second: the values held since the last one sent.
    bool open = false;
    plat::TDateTime when = 0;
    int offset = 0;
    std::string line;
    double hz = 0, least = 0, greatest = 0;
    std::chrono::steady_clock::time_point sent;    // the last value sent
    std::chrono::steady_clock::time_point closes;  // when the values held go
    std::string gridtime;                          // the newest, not yet sent
  };
  // A cursor at the next message; the relay that wakes the streams runs from the first.
  Cursor Follow(bool full);

  enum class Read { Messages, Timeout, Behind, Closed };
  // The messages after the cursor into `out`, waiting until `until` for the first.
  // Behind: messages it had still to read were dropped already.
  Read Wait(Cursor& cursor, std::vector<FeedMessage>& out,
            std::chrono::steady_clock::time_point until);
  // A stream from `client` (its address) begins: false when kMaxStreams are open or
  // kMaxStreamsPerClient from that client; and it ends.
  bool Join(const std::string& client);
  void Leave(const std::string& client);
  // Ends every wait: the server stops.
  void Close();

 private:
  // A value as the recorder gave it; its message's text is made when it is read.
  struct Value {
    plat::TDateTime when = 0;
    int utcOffsetMinutes = 0;
    std::string line;  // short: kept in the string itself
    double frequency = 0;
    std::chrono::steady_clock::time_point arrived;
  };
  struct Entry {
    uint64_t id = 0;
    std::string type;  // "" for a value
    std::string data;
    Value value;
  };
  static std::string FrequencyText(const Value& v);
  using TimePoint = std::chrono::steady_clock::time_point;
  static void Take(Cursor& c, const Entry& e, std::vector<FeedMessage>& out, TimePoint now);
  static void SendHeld(Cursor& c, std::vector<FeedMessage>& out, TimePoint now);

  // The place of the next message (under the lock): a ring of `capacity_` whose
  // strings keep their room, so that a message in steady running allocates nothing.
  Entry& NextEntry();
  uint64_t FirstKept() const;  // the id of the oldest message kept (under the lock)
  bool Ready(const Cursor& c) const;
  void CountUnlogged();  // under the lock
  // The streams waiting (pages' when `forPages`), marked for the relay under the lock; `full` in
  // the result: the relay is to be woken, after the lock is given up.
  struct Waking {
    bool full = false, seconds = false;
  };
  Waking WakingFor(bool forPages);
  void Wake(Waking waking);
  void Relay();  // the relay's thread: wakes the streams marked
  void SetStatus(RecordingStatus status, const std::string& why);

  const std::string port_;
  const size_t capacity_;
  const Clock clock_;
  formats::OffsetCache offsets_;  // the recorder's thread's own

  mutable std::mutex mutex_;
  std::condition_variable every_;   // full-rate streams: each message
  std::condition_variable second_;  // the others' (a value a second)
  size_t fullWaiting_ = 0, secondWaiting_ = 0;
  std::condition_variable relay_;  // the relay: streams to wake, or the end
  bool relayWaiting_ = false, wakeFull_ = false, wakeSeconds_ = false;
  std::thread relayThread_;      // from the first stream on
  std::vector<Entry> messages_;  // the message of id i at (i - 1) % capacity_
  uint64_t next_ = 1;
  // A page's stream is woken by a value that may go at once (one a second after the last
  // that woke them) and the grid time after it; the relay wakes them a second after that
  // one when values came meanwhile, which they hold until their own second is over.
  std::chrono::steady_clock::time_point pageLead_{};
  bool pageUnwoken_ = false, afterLead_ = false;
  bool closed_ = false;
  size_t streams_ = 0;
  std::map<std::string, size_t> clients_;
  Value last_;  // the newest value
  bool valued_ = false;
  bool unlogged_ = false;  // the newest value is not logged (yet)
  std::string status_, gridtime_, note_, log_;
  RecordingStatus state_ = RecordingStatus::Stopped;
  std::deque<std::string> events_;
  Counts counts_;
};

// The number of `key` in a JSON object of the program's own ("…,\"key\":12.5,…"); NaN
// when it has none.
double JsonNumber(const std::string& json, const std::string& key);
// The value of `key` as it stands there (a string with its quotes and escapes, a number,
// null); "" when there is none.
std::string JsonField(const std::string& json, const std::string& key);

}  // namespace web

// Frequency events (a power plant trips, the frequency falls within seconds), found by
// the change over a few seconds, the way wide-area detectors trigger on 1 s values.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace analysis {

struct EventSettings {
  double thresholdMhz = 25.6;  // |change over the window| that triggers
  int windowS = 4;             // seconds the change is taken over
  int holdoffS = 20;  // after a trigger at t, the next comes at t + holdoff at the earliest
};

inline constexpr int kEventSpanS = 60;  // the extreme is looked for in start .. start + 59 s

struct FrequencyEvent {
  int64_t start = 0;  // trigger second - 1 s - window
  bool drop = true;   // the change was negative
  double startHz = 0;
  double extremeHz = 0;   // least value (drop) or greatest (rise) from start to start + 59 s
  int64_t extremeAt = 0;  // its first second
  double maxRocof = 0;    // greatest |f(s) - f(s - 1)|, Hz/s, for s after start up to extremeAt
  double DeltaMhz() const { return (extremeHz - startHz) * 1000; }
};

// Fed value by value in time order, like GridTimeAccumulator; a value that is not the
// second right after the one before, or any value after Gap(), has no change over the
// window until the window is full again. An event is handed on when its 60 s have passed
// (seen by a later value) or at Finish().
//
// With d(t) = f(t) - f(t - window) where t - window .. t all have values, it triggers at t
// when |d(t)| and |d(t - 1)| both reach the threshold with the same sign.
class EventDetector {
 public:
  using EventEnded = std::function<void(const FrequencyEvent&)>;
  EventDetector(const EventSettings& settings, EventEnded ended);

  void Value(int64_t second, double hz);
  void Gap() { run_ = 0; }
  // Hands on the events still looking for their extreme.
  void Finish();

 private:
  struct Pending {
    FrequencyEvent event;
    int64_t lastSecond;     // start + 59
    double rocofSoFar = 0;  // up to the latest value seen
  };
  size_t Slot(int64_t second) const { return size_t(uint64_t(second) & mask_); }
  double At(int64_t second) const { return ring_[Slot(second)]; }
  void Trigger(int64_t t, bool drop);
  static void Take(Pending& p, int64_t second, double hz, bool previousThere, double previousHz);
  void EndBefore(int64_t second) {
    if (!pending_.empty() && pending_.front().lastSecond < second) HandOnBefore(second);
  }
  void HandOnBefore(int64_t second);

  EventSettings settings_;
  double threshold_;  // Hz
  EventEnded ended_;
  std::vector<double> ring_;  // the last window + 2 values (or more), by second
  uint64_t mask_;             // ring_.size() - 1, a power of two
  int64_t last_ = 0;
  int64_t run_ = 0;  // values without a gap, up to last_
  bool armed_ = false;
  int64_t nextTrigger_ = 0;  // the earliest second of the next trigger, once armed_
  std::vector<Pending> pending_;
};

}  // namespace analysis

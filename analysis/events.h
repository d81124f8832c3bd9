// Frequency events (a power plant trips, the frequency falls within seconds), found by
// the change over a few seconds, the way wide-area detectors trigger on 1 s values.
#pragma once

#include <cmath>
#include <cstddef>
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
  // The values of the `count` seconds from `first` on, hz(i) the i-th: as that many
  // calls of Value, quicker while no event is looking for its extreme (nearly always).
  template <class Hz>
  void Run(int64_t first, size_t count, Hz hz) {
    for (size_t i = 0; i < count;) {
      const int64_t second = first + int64_t(i);
      if (pending_.empty() && run_ > 0 && second == last_ + 1) {
        i = QuickRun(first, i, count, hz);
      } else {
        Value(second, hz(i));
        ++i;
      }
    }
  }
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
  // The change over the window at `second` (d) and at the second before: a trigger?
  bool Triggers(double d, double before) const {
    return std::fabs(d) >= threshold_ && std::fabs(before) >= threshold_ && (d < 0) == (before < 0);
  }
  // Value's steps for the values from index i on while nothing is pending and each
  // follows the one before, up to the first that triggers; the last change is kept
  // from value to value, as it is the next one's change of the second before. Returns
  // the index after the last value taken.
  template <class Hz>
  size_t QuickRun(int64_t first, size_t i, size_t count, Hz hz) {
    const int64_t w = settings_.windowS;
    int64_t run = run_;
    double before = run >= w + 1 ? At(last_) - At(last_ - w) : 0;
    for (; i < count; ++i) {
      const int64_t second = first + int64_t(i);
      const double v = hz(i);
      ++run;
      ring_[Slot(second)] = v;
      if (run < w + 1) continue;
      const double d = v - At(second - w);
      if (run >= w + 2 && (!armed_ || second >= nextTrigger_) && Triggers(d, before)) {
        run_ = run;
        last_ = second;
        Trigger(second, d < 0);
        EndBefore(second + 1);
        return i + 1;
      }
      before = d;
    }
    run_ = run;
    last_ = first + int64_t(count) - 1;
    return count;
  }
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

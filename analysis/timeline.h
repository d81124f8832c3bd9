// Several logs on one time line: taken in the order of their start, a second that two
// logs both cover takes the value of the log that started later (its header is the true
// time; an earlier log's tail runs late when lines were dropped). A log covers the
// seconds from its first value to its last. A second without a value is a gap; nothing
// is bridged.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "analysis/logread.h"

namespace analysis {

// The frequency of a period as the program decodes it, each worked out once.
class PeriodTable {
 public:
  PeriodTable();
  static constexpr int32_t kPeriods = 100000;  // five digits
  double Hz(int32_t period) {
    double& hz = hz_[size_t(period)];
    if (hz == 0) hz = Decode(period);
    return hz;
  }
  // The frequency of a period that Hz has been asked for before.
  double Known(int32_t period) const { return hz_[size_t(period)]; }

 private:
  static double Decode(int32_t period);
  std::vector<double> hz_;
};

// What the time line hands on, in time order.
class TimelineSink {
 public:
  virtual ~TimelineSink() = default;
  virtual void Value(int64_t second, int32_t period, double hz) = 0;
  // Values for the `count` seconds from `first` on, each second with one; their
  // frequencies are known to `table`. One call per run of values spares a call per value.
  virtual void Run(int64_t first, const int32_t* periods, size_t count, const PeriodTable& table) {
    for (size_t i = 0; i < count; ++i)
      Value(first + int64_t(i), periods[i], table.Known(periods[i]));
  }
  // The same for values a log's time marks placed: millis[i] is the milliseconds within
  // the second of the value (-1: placed by its log's header alone); millis is nullptr
  // for a log without marks.
  virtual void RunAt(int64_t first, const int32_t* periods, const int16_t* millis, size_t count,
                     const PeriodTable& table) {
    (void)millis;
    Run(first, periods, count, table);
  }
  // Seconds [from, to) without a value, after a value and before the next.
  virtual void Missing(int64_t from, int64_t to) = 0;
  // Seconds [from, to) that two or more logs cover, or two values of one log.
  virtual void Overlap(int64_t, int64_t) {}
};

// Takes the logs in the order of their start (ties: the later one added wins) and hands
// each second on once no log still to come can cover it.
class Timeline {
 public:
  // `done`, when given, takes back each log's periods once they are no longer needed, so
  // that their memory can serve the next log.
  explicit Timeline(TimelineSink& sink, std::function<void(std::vector<int32_t>&&)> done = nullptr)
      : sink_(sink), done_(std::move(done)) {}
  void Add(LogValues log);
  void Finish();

 private:
  void SettleUntil(int64_t until);
  void Emit(const LogValues& log, int64_t from, int64_t to);
  int64_t OverlapsWithin(const LogValues& log, int64_t from, int64_t to);

  TimelineSink& sink_;
  std::function<void(std::vector<int32_t>&&)> done_;
  std::deque<LogValues> active_;  // in the order added: the last covering one wins
  PeriodTable table_;
  bool started_ = false;
  bool anyValue_ = false;
  int64_t cursor_ = 0;
  int64_t missingFrom_ = 0;  // a run of seconds without a value, since here
  bool missing_ = false;
};

}  // namespace analysis

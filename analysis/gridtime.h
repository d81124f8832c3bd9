// Grid time: the clock a synchronous motor driven by the mains would show, against true
// time. Each value of f Hz held for one second moves it by (f - 50) / 50 s; a second
// without a value ends the span, as nothing is bridged across a gap.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace analysis {

inline constexpr double kNominalHz = 50.0;

// What one second at `hz` adds to the grid time deviation, in seconds.
inline double DeviationOf(double hz) {
  return (hz - kNominalHz) / kNominalHz;
}

// A sum of many small doubles, with the rounding error of each step carried along
// (Neumaier), so that a year of values adds up the same to the last digit shown.
class ExactSum {
 public:
  void Add(double v) {
    const double t = sum_ + v;
    carry_ += std::fabs(sum_) >= std::fabs(v) ? (sum_ - t) + v : (v - t) + sum_;
    sum_ = t;
  }
  double Value() const { return sum_ + carry_; }

 private:
  double sum_ = 0, carry_ = 0;
};

// Seconds on one time line (since 1970-01-01 00:00 UTC for logs).
struct GridTimeSpan {
  int64_t start = 0;                          // the first value's second
  int64_t end = 0;                            // the last value's second + 1
  double deviation = 0;                       // after the last value
  double minDeviation = 0, maxDeviation = 0;  // of the running deviation after each value
  int64_t Seconds() const { return end - start; }
};

// Fed value by value in time order (a batch over logs, or a recorder as it goes). A value
// that is not the second right after the one before starts a new span; so does any value
// after Gap(). Each span is handed on once it has ended.
class GridTimeAccumulator {
 public:
  using SpanEnded = std::function<void(const GridTimeSpan&)>;
  explicit GridTimeAccumulator(SpanEnded ended) : ended_(std::move(ended)) {}

  void Value(int64_t second, double hz) {
    if (!open_ || second != span_.end) Begin(second);
    block_ += DeviationOf(hz);
    const double deviation = total_ + block_;
    if (++inBlock_ == kBlock) Carry();
    if (deviation < span_.minDeviation) span_.minDeviation = deviation;
    if (deviation > span_.maxDeviation) span_.maxDeviation = deviation;
    span_.deviation = deviation;
    span_.end = second + 1;
  }
  // The values of the `count` seconds from `first` on, hz(i) the i-th: as that many
  // calls of Value, the running figures kept in registers meanwhile, for the values of
  // a year go through one thread.
  template <class Hz>
  void Run(int64_t first, size_t count, Hz hz) {
    if (count == 0) return;
    if (!open_ || first != span_.end) Begin(first);
    double block = block_, total = total_, deviation = span_.deviation;
    double least = span_.minDeviation, greatest = span_.maxDeviation;
    int inBlock = inBlock_;
    for (size_t i = 0; i < count; ++i) {
      block += DeviationOf(hz(i));
      deviation = total + block;
      if (++inBlock == kBlock) {
        sum_.Add(block);
        total = sum_.Value();
        block = 0;
        inBlock = 0;
      }
      least = deviation < least ? deviation : least;
      greatest = deviation > greatest ? deviation : greatest;
    }
    block_ = block;
    total_ = total;
    inBlock_ = inBlock;
    span_.minDeviation = least;
    span_.maxDeviation = greatest;
    span_.deviation = deviation;
    span_.end = first + int64_t(count);
  }
  // The second after the last value has none: the running span ends here.
  void Gap();
  // Ends the running span (end of input).
  void Finish() { Gap(); }
  // The span still running, if any.
  std::optional<GridTimeSpan> Current() const;

 private:
  void Begin(int64_t second);
  void Carry() {
    sum_.Add(block_);
    total_ = sum_.Value();
    block_ = 0;
    inBlock_ = 0;
  }
  // The values' deviations add up in blocks, each block's sum exactly onto the whole:
  // as exact as adding each one exactly, at the cost of a plain addition.
  static constexpr int kBlock = 256;
  double block_ = 0, total_ = 0;
  int inBlock_ = 0;

  SpanEnded ended_;
  bool open_ = false;
  GridTimeSpan span_;
  ExactSum sum_;
};

}  // namespace analysis

#include "analysis/gridtime.h"

#include <algorithm>
#include <cmath>

namespace analysis {

void ExactSum::Add(double v) {
  const double t = sum_ + v;
  carry_ += std::fabs(sum_) >= std::fabs(v) ? (sum_ - t) + v : (v - t) + sum_;
  sum_ = t;
}

void GridTimeAccumulator::Value(int64_t second, double hz) {
  if (open_ && second != span_.end) Gap();
  if (!open_) {
    open_ = true;
    span_ = GridTimeSpan{second, second, 0, 0, 0};
    sum_ = ExactSum();
  }
  sum_.Add(DeviationOf(hz));
  const double deviation = sum_.Value();
  const bool first = span_.end == span_.start;
  span_.minDeviation = first ? deviation : std::min(span_.minDeviation, deviation);
  span_.maxDeviation = first ? deviation : std::max(span_.maxDeviation, deviation);
  span_.deviation = deviation;
  span_.end = second + 1;
}

void GridTimeAccumulator::Gap() {
  if (!open_) return;
  open_ = false;
  if (ended_) ended_(span_);
}

std::optional<GridTimeSpan> GridTimeAccumulator::Current() const {
  if (!open_) return std::nullopt;
  return span_;
}

}  // namespace analysis

#include "analysis/gridtime.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace analysis {

// A new span: the running minimum and maximum start at the first value's deviation.
void GridTimeAccumulator::Begin(int64_t second) {
  Gap();
  open_ = true;
  span_ = GridTimeSpan{second, second, 0, 0, 0};
  span_.minDeviation = std::numeric_limits<double>::infinity();
  span_.maxDeviation = -std::numeric_limits<double>::infinity();
  sum_ = ExactSum();
  block_ = total_ = 0;
  inBlock_ = 0;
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

// The logs' values as the match reads them: one frequency a second on the analysis time
// line, from the first value on, NaN where the time line has none. A year takes 4 bytes a
// second (126 MB).
#pragma once

#include <cstdint>
#include <vector>

#include "analysis/timeline.h"

namespace enf {

struct Reference {
  int64_t first = 0;      // the second of hz[0]
  std::vector<float> hz;  // NaN: no value
  size_t Values() const;
};

class ReferenceSink : public analysis::TimelineSink {
 public:
  explicit ReferenceSink(Reference& reference) : ref_(reference) {}
  void Value(int64_t second, int32_t period, double hz) override;
  void Run(int64_t first, const int32_t* periods, size_t count,
           const analysis::PeriodTable& table) override;
  void Missing(int64_t, int64_t) override {}  // the next value fills the seconds between

 private:
  void MoveTo(int64_t second);
  Reference& ref_;
};

}  // namespace enf

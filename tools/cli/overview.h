// Days side by side in one chart: the chart's frame with days instead of hours, a grey
// line and the date at each local midnight, and per pixel column a red line from the
// least to the greatest value whose time falls into it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "analysis/timeline.h"
#include "analysis/timemodel.h"
#include "chart/canvas.h"

namespace cli {

// The least and greatest period of each stretch of local time, from the first value's
// local midnight on. Stretches start at one second and double whenever there would be
// more than kMaxStretches, so that a year costs no more memory than a week.
class OverviewSink : public analysis::TimelineSink {
 public:
  explicit OverviewSink(analysis::Zone& zone) : zone_(zone) {}
  static constexpr size_t kMaxStretches = size_t(1) << 20;
  void Value(int64_t second, int32_t period, double hz) override;
  void Missing(int64_t, int64_t) override {}

  bool Empty() const { return stretches_.empty(); }
  int64_t Origin() const { return origin_; }  // local seconds of the first day's 00:00
  int64_t Days() const;                       // to the end of the last value's day
  // Calls each(firstLocalSecond, lastLocalSecond, leastHz, greatestHz) per stretch with values.
  template <class Each>
  void ForEach(Each each) const {
    for (size_t i = 0; i < stretches_.size(); ++i)
      if (stretches_[i].least <= stretches_[i].greatest)
        each(origin_ + (int64_t(i) << shift_), origin_ + ((int64_t(i) + 1) << shift_) - 1,
             stretches_[i].least, stretches_[i].greatest);
  }

 private:
  struct Stretch {
    double least = 1e300, greatest = -1e300;
  };
  void Halve();

  analysis::Zone& zone_;
  int64_t origin_ = 0;
  int64_t lastLocal_ = 0;
  int shift_ = 0;
  std::vector<Stretch> stretches_;
};

// The overview chart of `width` x `height` pixels over ymin..ymax Hz.
std::unique_ptr<chart::TBitmap> DrawOverview(const OverviewSink& values, int width, int height,
                                             double ymin, double ymax);

}  // namespace cli

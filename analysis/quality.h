// The frequency-quality figures that the European network code asks transmission
// operators to publish, per local calendar day, month, or for all values.
#pragma once

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "analysis/gridtime.h"
#include "analysis/timeline.h"
#include "analysis/timemodel.h"

namespace analysis {

// One synchronous area's limits, in Hz from 50 Hz, and its time to restore.
struct QualityProfile {
  const char* name;
  double standardRange;       // below_s and above_s: strictly beyond 50 Hz -/+ this
  double maxInstantaneous;    // beyond_max_s: |f - 50| strictly greater
  double notRestoredTrigger;  // a run begins with |f - 50| strictly beyond this
  double restoreBand;         // and ends back within this (or at a second without a value)
  int64_t restoreS;           // it counts when it lasts longer than this
};

// "ce" (Continental Europe), "gb", "nordic"; nullptr for another name.
const QualityProfile* ProfileNamed(const std::string& name);

enum class QualityBy { Day, Month, All };

inline constexpr int kPercentiles[] = {1, 5, 10, 90, 95, 99};
inline constexpr size_t kPercentileCount = std::size(kPercentiles);

struct QualityRow {
  std::string period;  // 2024-03-15, 2024-03 or all
  int64_t values = 0, gaps = 0, overlaps = 0;
  double mean = 0, stddev = 0, min = 0, max = 0;
  double percentile[kPercentileCount] = {};  // nearest rank
  int64_t below = 0, above = 0, beyondMax = 0, notRestored = 0;
  double gridTime = 0;
};

// A count per period in microseconds, over the range seen so far.
class PeriodHistogram {
 public:
  void Add(int32_t period) {
    const uint32_t at = uint32_t(period - base_);
    if (at >= counts_.size()) Grow(period);
    ++counts_[size_t(period - base_)];
  }
  int32_t Base() const { return base_; }
  const std::vector<uint32_t>& Counts() const { return counts_; }

 private:
  void Grow(int32_t period);
  int32_t base_ = 0;
  std::vector<uint32_t> counts_;
};

// Fed by a Timeline; the rows come in time order.
class QualityAccumulator : public TimelineSink {
 public:
  QualityAccumulator(const QualityProfile& profile, QualityBy by, Zone& zone)
      : profile_(profile), by_(by), zone_(zone) {}
  void Value(int64_t second, int32_t period, double hz) override;
  void Run(int64_t first, const int32_t* periods, size_t count, const PeriodTable& table) override;
  void Missing(int64_t from, int64_t) override { EndRun(from); }
  void Overlap(int64_t from, int64_t to) override;
  std::vector<QualityRow> Rows();

 private:
  struct Period {
    PeriodHistogram histogram;
    int64_t first = 0, last = 0, values = 0, overlaps = 0, notRestored = 0;
  };
  int64_t KeyOf(int64_t second);
  Period& PeriodOf(int64_t second);
  std::string PeriodText(int64_t key) const;
  QualityRow RowOf(int64_t key, const Period& p);
  void EndRun(int64_t s1);
  void Restore(int64_t second, double hz, Period& p) {
    const double off = std::fabs(hz - kNominalHz);
    if (inRun_ && off <= profile_.restoreBand) EndRun(second);
    if (!inRun_ && off > profile_.notRestoredTrigger) {
      inRun_ = true;
      runStart_ = second;
      runPeriod_ = &p;
    }
  }

  const QualityProfile& profile_;
  QualityBy by_;
  Zone& zone_;
  std::map<int64_t, Period> periods_;
  Period* current_ = nullptr;
  int64_t dayStart_ = 1, dayEnd_ = 0;  // local seconds of the current period's day
  PeriodTable table_;
  int64_t last_ = 0;
  bool inRun_ = false;
  int64_t runStart_ = 0;
  Period* runPeriod_ = nullptr;
};

}  // namespace analysis

/*
 * Gathers frequency values into one histogram per day, month or whole input and works out the
 * quality figures from the counts. Value and Run both find the period through PeriodOf, add to its
 * histogram and pass the frequency to Restore, which tracks excursions across period borders. Rows
 * comes last: it closes an excursion still open and turns each period with values into a row, so
 * no single values need to be kept.
 */
#include "analysis/quality.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace analysis {

namespace {

// With "ce", an excursion begins more than 0.1 Hz from 50 Hz, ends within 0.025 Hz and counts when
// it lasts longer than 900 s.
const QualityProfile kProfiles[] = {
    {"ce", 0.050, 0.800, 0.100, 0.025, 15 * 60},
    {"gb", 0.200, 0.800, 0.400, 0.100, 10 * 60},
    {"nordic", 0.100, 1.000, 0.200, 0.050, 15 * 60},
};

}  // namespace

const QualityProfile* ProfileNamed(const std::string& name) {
  for (const QualityProfile& p : kProfiles)
    if (name == p.name) return &p;
  return nullptr;
}

void PeriodHistogram::Grow(int32_t period) {
  if (counts_.empty()) {
    base_ = period;
    counts_.assign(1, 0);
    return;
  }
  // Widens the range just enough to take in the new period. Counts for 19990 to 19994 that meet
  // 19987 become eight counts from 19987, with the old ones copied in from index 3.
  const int32_t lo = std::min(base_, period);
  const int32_t hi = std::max(base_ + int32_t(counts_.size()) - 1, period);
  std::vector<uint32_t> grown(size_t(hi - lo + 1), 0);
  std::copy(counts_.begin(), counts_.end(), grown.begin() + (base_ - lo));
  counts_.swap(grown);
  base_ = lo;
}

int64_t QualityAccumulator::KeyOf(int64_t second) {
  const int64_t day = FloorDiv(zone_.LocalOf(second), kSecondsPerDay);
  if (by_ == QualityBy::Day) return day;
  if (by_ == QualityBy::All) return 0;
  const CivilDate date = CivilFromDays(day);
  // Months are numbered through, so the map's key order is time order: March 2024 gives 2024 * 12
  // + 2 = 24290.
  return int64_t(date.year) * 12 + (date.month - 1);
}

QualityAccumulator::Period& QualityAccumulator::PeriodOf(int64_t second) {
  const int64_t local = zone_.LocalOf(second);
  // Most lookups stay within one local day and skip the map. The kept pointer stays valid because
  // inserting into a std::map does not move its entries; runPeriod_ relies on this too.
  if (current_ && local >= dayStart_ && local < dayEnd_) return *current_;
  dayStart_ = FloorDiv(local, kSecondsPerDay) * kSecondsPerDay;
  dayEnd_ = dayStart_ + kSecondsPerDay;
  current_ = &periods_[KeyOf(second)];
  return *current_;
}

void QualityAccumulator::Value(int64_t second, int32_t period, double hz) {
  if (inRun_ && second != last_ + 1) EndRun(last_ + 1);
  Period& p = PeriodOf(second);
  if (p.values == 0) p.first = second;
  p.last = second;
  ++p.values;
  p.histogram.Add(period);
  last_ = second;
  Restore(second, hz, p);
}

// The run in pieces that lie in one period and one offset from UTC each.
void QualityAccumulator::Run(int64_t first, const int32_t* periods, size_t count,
                             const PeriodTable& table) {
  if (count == 0) return;
  if (inRun_ && first != last_ + 1) EndRun(last_ + 1);
  const int64_t end = first + int64_t(count);
  for (int64_t second = first; second < end;) {
    Period& p = PeriodOf(second);
    // PeriodOf has just set dayEnd_ in local seconds; the offset in minutes takes it back to UTC.
    // At 60 minutes ahead, the local day ends at 23:00 UTC.
    const int64_t dayEnd = dayEnd_ - int64_t(zone_.OffsetAt(second)) * 60;
    const int64_t stop = std::min({end, zone_.SameOffsetUntil(second), dayEnd});
    if (p.values == 0) p.first = second;
    p.last = stop - 1;
    p.values += stop - second;
    for (; second < stop; ++second) {
      const int32_t period = periods[second - first];
      p.histogram.Add(period);
      Restore(second, table.Known(period), p);
    }
  }
  last_ = end - 1;
}

// The run ends at s1: the first second back within the band, or without a value.
void QualityAccumulator::EndRun(int64_t s1) {
  if (!inRun_) return;
  inRun_ = false;
  // Counted in the period where the run began, even if it ends in a later one. Lasting exactly
  // restoreS does not count.
  if (s1 - runStart_ > profile_.restoreS) ++runPeriod_->notRestored;
}

void QualityAccumulator::Overlap(int64_t from, int64_t to) {
  // Goes second by second, as the stretch may cross periods. This can create a period without
  // values, which Rows leaves out.
  for (int64_t s = from; s < to; ++s) ++periods_[KeyOf(s)].overlaps;
}

std::string QualityAccumulator::PeriodText(int64_t key) const {
  char text[40];
  if (by_ == QualityBy::All) return "all";
  if (by_ == QualityBy::Month) {
    std::snprintf(text, sizeof text, "%04d-%02d", int(FloorDiv(key, 12)),
                  int(key - FloorDiv(key, 12) * 12) + 1);
    return text;
  }
  const CivilDate d = CivilFromDays(key);
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
  return text;
}

QualityRow QualityAccumulator::RowOf(int64_t key, const Period& p) {
  QualityRow r;
  r.period = PeriodText(key);
  r.values = p.values;
  // Only holes between the first and last value count: seconds 100 to 109 with 8 values give 2
  // gaps.
  r.gaps = p.last - p.first + 1 - p.values;
  r.overlaps = p.overlaps;
  r.notRestored = p.notRestored;
  const std::vector<uint32_t>& counts = p.histogram.Counts();
  const int32_t base = p.histogram.Base();
  // Frequencies fall as periods grow: from the longest period up the sorted values go.
  int64_t ranks[kPercentileCount];
  // For 250 values the 1 % rank is (250 + 99) / 100 = 3, which is 2.5 rounded up.
  for (size_t i = 0; i < kPercentileCount; ++i)
    ranks[i] = (kPercentiles[i] * p.values + 99) / 100;  // ceil(p / 100 * N), from 1
  ExactSum sum, grid;
  int64_t seen = 0;
  size_t nextRank = 0;
  bool first = true;
  // One count can satisfy several ranks at once; with a single value, all of them take its
  // frequency. No rank exceeds the number of values, so each gets filled.
  for (size_t i = counts.size(); i-- > 0;) {
    const uint32_t c = counts[i];
    if (c == 0) continue;
    const double hz = table_.Hz(base + int32_t(i));
    if (first) r.min = hz;
    first = false;
    r.max = hz;
    sum.Add(hz * double(c));
    grid.Add(DeviationOf(hz) * double(c));
    r.below += hz < kNominalHz - profile_.standardRange ? c : 0;
    r.above += hz > kNominalHz + profile_.standardRange ? c : 0;
    r.beyondMax += std::fabs(hz - kNominalHz) > profile_.maxInstantaneous ? c : 0;
    seen += c;
    while (nextRank < kPercentileCount && ranks[nextRank] <= seen) r.percentile[nextRank++] = hz;
  }
  r.mean = sum.Value() / double(p.values);
  // A second pass, since the mean is known only after the first. Division is by N, not N - 1, and
  // Rows makes sure N is above 0.
  ExactSum squares;
  for (size_t i = 0; i < counts.size(); ++i) {
    if (counts[i] == 0) continue;
    const double d = table_.Hz(base + int32_t(i)) - r.mean;
    squares.Add(d * d * double(counts[i]));
  }
  r.stddev = std::sqrt(squares.Value() / double(p.values));
  r.gridTime = grid.Value();
  return r;
}

std::vector<QualityRow> QualityAccumulator::Rows() {
  // A run still open at the end of input is taken to end right after the last value.
  EndRun(last_ + 1);
  std::vector<QualityRow> rows;
  for (const auto& [key, period] : periods_)
    if (period.values > 0) rows.push_back(RowOf(key, period));
  return rows;
}

}  // namespace analysis

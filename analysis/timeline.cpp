#include "analysis/timeline.h"

#include <algorithm>
#include <string>

#include "live/decode.h"

namespace analysis {

PeriodTable::PeriodTable() : hz_(size_t(kPeriods), 0.0) {}

double PeriodTable::Decode(int32_t period) {
  return PeriodToFrequency(std::to_string(period));
}

void Timeline::Add(LogValues log) {
  if (!started_) {
    started_ = true;
    cursor_ = log.start;
  }
  SettleUntil(log.start);  // no log to come starts before this one
  if (log.End() > cursor_)
    active_.push_back(std::move(log));
  else if (done_)
    done_(std::move(log.periods));
}

void Timeline::Finish() {
  SettleUntil(INT64_MAX);
  // Seconds without a value after the last value are no gap between values.
  missing_ = false;
}

void Timeline::SettleUntil(int64_t until) {
  while (cursor_ < until && !active_.empty()) {
    int64_t next = until;
    const LogValues* winner = nullptr;
    int covering = 0;
    for (const LogValues& log : active_) {
      if (log.start > cursor_) {
        next = std::min(next, log.start);
        continue;
      }
      next = std::min(next, log.End());
      winner = &log;
      ++covering;
    }
    if (covering > 1)
      sink_.Overlap(cursor_, next);
    else if (winner)
      next = OverlapsWithin(*winner, cursor_, next);
    if (winner) {
      Emit(*winner, cursor_, next);
    } else if (!missing_) {
      missing_ = true;
      missingFrom_ = cursor_;
    }
    cursor_ = next;
    for (auto it = active_.begin(); it != active_.end();) {
      if (it->End() > cursor_) {
        ++it;
        continue;
      }
      if (done_) done_(std::move(it->periods));
      it = active_.erase(it);
    }
  }
  if (active_.empty() && cursor_ < until && until != INT64_MAX) {
    // Nothing covers the seconds up to the next log.
    if (!missing_) {
      missing_ = true;
      missingFrom_ = cursor_;
    }
    cursor_ = until;
  }
}

// Tells whether the seconds from `from` on are ones that two values of the log took, up
// to where that changes or `to`, which it returns: the time line stays in time order.
int64_t Timeline::OverlapsWithin(const LogValues& log, int64_t from, int64_t to) {
  const auto next = std::upper_bound(
      log.overlaps.begin(), log.overlaps.end(), from,
      [](int64_t s, const std::pair<int64_t, int64_t>& o) { return s < o.second; });
  if (next == log.overlaps.end()) return to;
  if (next->first > from) return std::min(to, next->first);
  to = std::min(to, next->second);
  sink_.Overlap(from, to);
  return to;
}

void Timeline::Emit(const LogValues& log, int64_t from, int64_t to) {
  const int32_t* periods = log.periods.data() + (from - log.start);
  const int16_t* millis = log.millis.empty() ? nullptr : log.millis.data() + (from - log.start);
  const size_t count = size_t(to - from);
  for (size_t i = 0; i < count;) {
    if (periods[i] == 0) {
      if (!missing_) {
        missing_ = true;
        missingFrom_ = from + int64_t(i);
      }
      ++i;
      continue;
    }
    size_t end = i;
    for (; end < count && periods[end] != 0; ++end) table_.Hz(periods[end]);
    if (missing_) {
      missing_ = false;
      if (anyValue_) sink_.Missing(missingFrom_, from + int64_t(i));
    }
    anyValue_ = true;
    sink_.RunAt(from + int64_t(i), periods + i, millis ? millis + i : nullptr, end - i, table_);
    i = end;
  }
}

}  // namespace analysis

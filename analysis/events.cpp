/*
 * Finds fast frequency changes in one-second values and follows each one to its extreme. Value
 * stores the new value in the ring, updates the pending events with it, then tests for a trigger,
 * which builds the new event from the ring. An event goes to the callback once its last second or
 * a later one has arrived, or at Finish.
 */
#include "analysis/events.h"

#include <algorithm>
#include <cmath>

namespace analysis {

namespace {

// A power of two lets Slot mask the second: a window of 4 needs 6 values and gets 8.
size_t RingSize(int windowS) {
  size_t n = 1;
  while (n < size_t(std::max(windowS, 1)) + 2) n *= 2;
  return n;
}

}  // namespace

EventDetector::EventDetector(const EventSettings& settings, EventEnded ended)
    : settings_(settings),
      threshold_(settings.thresholdMhz / 1000),
      ended_(std::move(ended)),
      ring_(RingSize(settings.windowS), 0.0),
      mask_(ring_.size() - 1) {}

void EventDetector::Value(int64_t second, double hz) {
  EndBefore(second);
  const bool follows = run_ > 0 && second == last_ + 1;
  const double previous = follows ? At(last_) : 0;
  run_ = follows ? run_ + 1 : 1;
  last_ = second;
  ring_[Slot(second)] = hz;
  for (Pending& p : pending_)
    if (second > p.event.start) Take(p, second, hz, follows, previous);

  const int64_t w = settings_.windowS;
  // The change of the second before reaches back to second - 1 - w, hence w + 2 unbroken values.
  if (run_ >= w + 2 && (!armed_ || second >= nextTrigger_)) {
    const double d = hz - At(second - w);
    if (Triggers(d, At(second - 1) - At(second - 1 - w))) Trigger(second, d < 0);
  }
  EndBefore(second + 1);
}

// The event starts at t - 1 - window; the values since then are all in the ring.
void EventDetector::Trigger(int64_t t, bool drop) {
  armed_ = true;
  nextTrigger_ = t + settings_.holdoffS;
  Pending p;
  p.event.start = t - 1 - settings_.windowS;
  p.event.drop = drop;
  p.event.startHz = p.event.extremeHz = At(p.event.start);
  p.event.extremeAt = p.event.start;
  p.lastSecond = p.event.start + kEventSpanS - 1;
  for (int64_t s = p.event.start + 1; s <= t; ++s) Take(p, s, At(s), true, At(s - 1));
  pending_.push_back(p);
}

void EventDetector::Take(Pending& p, int64_t second, double hz, bool previousThere,
                         double previousHz) {
  if (second > p.lastSecond) return;
  if (previousThere) p.rocofSoFar = std::max(p.rocofSoFar, std::fabs(hz - previousHz));
  FrequencyEvent& e = p.event;
  if (e.drop ? hz < e.extremeHz : hz > e.extremeHz) {
    e.extremeHz = hz;
    e.extremeAt = second;
    // Steeper steps after the extreme stay in rocofSoFar and count only if a later value passes
    // this extreme.
    e.maxRocof = p.rocofSoFar;
  }
}

// Hands on, in order, the events whose last second lies before `second`.
void EventDetector::HandOnBefore(int64_t second) {
  size_t done = 0;
  while (done < pending_.size() && pending_[done].lastSecond < second) {
    if (ended_) ended_(pending_[done].event);
    ++done;
  }
  pending_.erase(pending_.begin(), pending_.begin() + long(done));
}

void EventDetector::Finish() {
  for (const Pending& p : pending_)
    if (ended_) ended_(p.event);
  pending_.clear();
  // armed_ and nextTrigger_ stay, so the holdoff outlasts this call.
  run_ = 0;
}

}  // namespace analysis

#include "analysis/events.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace analysis {
namespace {

// Values from second `from` on; NAN stands for a second without a value.
struct Series {
  int64_t from = 0;
  std::vector<double> hz;
};

std::vector<double> Hold(double hz, int seconds) {
  return std::vector<double>(size_t(seconds), hz);
}
std::vector<double> Join(std::vector<std::vector<double>> parts) {
  std::vector<double> all;
  for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

std::string Text(const FrequencyEvent& e) {
  char text[200];
  std::snprintf(text, sizeof text, "%lld %d %.17g %.17g %lld %.17g", (long long)e.start, e.drop,
                e.startHz, e.extremeHz, (long long)e.extremeAt, e.maxRocof);
  return text;
}

// The events of the series fed value by value, or in runs of at most `chunk` values
// (0: value by value).
std::vector<FrequencyEvent> EventsIn(const Series& s, EventSettings settings, size_t chunk) {
  std::vector<FrequencyEvent> events;
  EventDetector detector(settings, [&](const FrequencyEvent& e) { events.push_back(e); });
  for (size_t i = 0; i < s.hz.size();) {
    if (std::isnan(s.hz[i])) {
      detector.Gap();
      ++i;
    } else if (chunk == 0) {
      detector.Value(s.from + int64_t(i), s.hz[i]);
      ++i;
    } else {
      size_t end = i;
      while (end < s.hz.size() && end - i < chunk && !std::isnan(s.hz[end])) ++end;
      detector.Run(s.from + int64_t(i), end - i, [&](size_t k) { return s.hz[i + k]; });
      i = end;
    }
  }
  detector.Finish();
  return events;
}

// Runs of values find exactly the events that single values find.
std::vector<FrequencyEvent> EventsOf(const Series& s, EventSettings settings = {}) {
  const std::vector<FrequencyEvent> events = EventsIn(s, settings, 0);
  for (size_t chunk : {size_t(1), size_t(7), s.hz.size() + 1}) {
    const std::vector<FrequencyEvent> inRuns = EventsIn(s, settings, chunk);
    EXPECT_EQ(inRuns.size(), events.size()) << "in runs of " << chunk;
    for (size_t i = 0; i < std::min(events.size(), inRuns.size()); ++i)
      EXPECT_EQ(Text(inRuns[i]), Text(events[i])) << "in runs of " << chunk;
  }
  return events;
}

struct Expected {
  int64_t start;
  bool drop;
  double startHz, extremeHz;
  int64_t extremeAt;
  double maxRocof;
};

struct EventCase {
  const char* name;
  Series series;
  EventSettings settings;
  std::vector<Expected> events;
};

class Events : public ::testing::TestWithParam<EventCase> {};

TEST_P(Events, AreFoundByTheChangeOverTheWindow) {
  const EventCase& c = GetParam();
  const std::vector<FrequencyEvent> events = EventsOf(c.series, c.settings);
  ASSERT_EQ(events.size(), c.events.size());
  for (size_t i = 0; i < events.size(); ++i) {
    const Expected& x = c.events[i];
    EXPECT_EQ(events[i].start, x.start) << i;
    EXPECT_EQ(events[i].drop, x.drop) << i;
    EXPECT_DOUBLE_EQ(events[i].startHz, x.startHz) << i;
    EXPECT_DOUBLE_EQ(events[i].extremeHz, x.extremeHz) << i;
    EXPECT_EQ(events[i].extremeAt, x.extremeAt) << i;
    EXPECT_NEAR(events[i].maxRocof, x.maxRocof, 1e-12) << i;
    EXPECT_NEAR(events[i].DeltaMhz(), (x.extremeHz - x.startHz) * 1000, 1e-9) << i;
  }
}

// A step of -100 mHz over two seconds at second 1010 (of 1000 on): d(1010) = -50 mHz,
// d(1011) = -100 mHz, so it triggers at 1011 and starts at 1011 - 1 - 4 = 1006.
const std::vector<double> kDropStep = Join({Hold(50.0, 10), {49.95}, Hold(49.9, 100)});
const std::vector<double> kNoise = [] {
  std::vector<double> v;
  for (int i = 0; i < 600; ++i) v.push_back(i % 2 ? 50.005 : 49.995);
  return v;
}();

INSTANTIATE_TEST_SUITE_P(
    Cases, Events,
    ::testing::Values(
        EventCase{"DropOfOneHundredMilliHertz",
                  {1000, kDropStep},
                  {},
                  {{1006, true, 50.0, 49.9, 1011, 0.05}}},
        EventCase{"RiseWithOvershoot",
                  {0, Join({Hold(50.0, 10), {50.03, 50.06, 50.08, 50.07}, Hold(50.06, 80)})},
                  {},
                  // d(10) = 30 mHz and d(11) = 60 mHz: trigger at 11, start 6.
                  {{6, false, 50.0, 50.08, 12, 0.03}}},
        EventCase{"NoiseOfFiveMilliHertz", {0, kNoise}, {}, {}},
        EventCase{"OneSecondSpike",  // d reaches the threshold in no two seconds running
                  {0, Join({Hold(50.0, 10), {49.9}, Hold(50.0, 60)})},
                  {},
                  {}},
        // d(10) = +50 mHz, d(11) = -50 mHz: both reach the threshold, of opposite signs;
        // so do d(14) and d(15) as the spike leaves the window.
        EventCase{"SpikeUpThenDownWithinTheWindow",
                  {0, Join({Hold(50.0, 10), {50.05, 49.95}, Hold(50.0, 60)})},
                  {},
                  {}},
        EventCase{"GapInTheWindow",  // the step's seconds have no full window before them
                  {0, Join({Hold(50.0, 10), {NAN}, {49.95}, Hold(49.9, 4)})},
                  {},
                  {}},
        EventCase{"ThresholdReachedExactly",
                  {0, Join({Hold(50.0, 10), Hold(50.5, 10)})},
                  {500, 2, 20},
                  // d(10) = d(11) = 500 mHz with a window of 2 s: trigger at 11, start 8.
                  {{8, false, 50.0, 50.5, 10, 0.5}}},
        EventCase{"SecondStepWithinHoldoff",  // the next trigger 10 s later is held off
                  {0, Join({Hold(50.0, 10), Hold(49.9, 10), Hold(49.8, 60)})},
                  {},
                  {{6, true, 50.0, 49.8, 20, 0.1}}},
        EventCase{"SecondStepAfterHoldoff",
                  {0, Join({Hold(50.0, 10), Hold(49.9, 70), Hold(49.8, 60)})},
                  {},
                  {{6, true, 50.0, 49.9, 10, 0.1}, {76, true, 49.9, 49.8, 80, 0.1}}},
        EventCase{"ExtremeLooksFiftyNineSecondsOnOnly",
                  {0, Join({Hold(50.0, 10), Hold(49.9, 55), {49.5}, Hold(49.9, 10)})},
                  {},
                  // start 6: the window is 6 .. 65, and 49.5 comes at 65.
                  {{6, true, 50.0, 49.5, 65, 0.4}}},
        EventCase{"ExtremeOneSecondTooLate",
                  {0, Join({Hold(50.0, 10), Hold(49.9, 56), {49.5}, Hold(49.9, 10)})},
                  {},
                  {{6, true, 50.0, 49.9, 10, 0.1}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A fall of 10 mHz a second goes on beyond the hold-off: d reaches -25.6 mHz from 12
// on, so it triggers at 13 (start 8), again exactly one hold-off later at 33 (start 28),
// and at 53 (start 48).
TEST(Events, TheNextTriggerComesExactlyOneHoldOffLater) {
  std::vector<double> ramp = Hold(50.0, 10);
  for (int k = 1; k <= 60; ++k) ramp.push_back(50.0 - 0.01 * k);
  std::vector<int64_t> starts;
  for (const FrequencyEvent& e : EventsOf({0, ramp}, {25.6, 4, 20})) starts.push_back(e.start);
  EXPECT_EQ(starts, (std::vector<int64_t>{8, 28, 48}));
}

TEST(Events, AnEventIsHandedOnOnceItsMinuteHasPassed) {
  std::vector<FrequencyEvent> events;
  EventDetector detector({}, [&](const FrequencyEvent& e) { events.push_back(e); });
  for (int64_t s = 0; s < 10; ++s) detector.Value(s, 50.0);
  for (int64_t s = 10; s < 65; ++s) detector.Value(s, 49.9);
  EXPECT_TRUE(events.empty());  // start 6: its last second is 65
  detector.Value(65, 49.9);
  ASSERT_EQ(events.size(), 1u);
  detector.Gap();
  detector.Value(200, 49.9);  // time moves on across a gap: nothing more is pending
  detector.Finish();
  EXPECT_EQ(events.size(), 1u);
}

TEST(Events, RocofSkipsSecondsWithoutTheSecondBefore) {
  // 50 for 10 s, then 49.9 (trigger at 11, start 6), a gap, and 49.0 right after it:
  // the step across the gap is no rate of change.
  std::vector<FrequencyEvent> events;
  EventDetector detector({}, [&](const FrequencyEvent& e) { events.push_back(e); });
  for (int64_t s = 0; s < 10; ++s) detector.Value(s, 50.0);
  for (int64_t s = 10; s < 15; ++s) detector.Value(s, 49.9);
  detector.Value(17, 49.0);
  detector.Value(18, 48.95);
  detector.Finish();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].extremeAt, 18);
  EXPECT_DOUBLE_EQ(events[0].extremeHz, 48.95);
  EXPECT_NEAR(events[0].maxRocof, 0.1, 1e-12);
}

}  // namespace
}  // namespace analysis

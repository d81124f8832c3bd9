/*
 * Checks how a Timeline merges logs, given in the order of their start, into one run of seconds.
 * Recorder notes each call of the sink as text, so a case compares the values, missing ranges and
 * overlaps together with their order. Where logs share seconds the later one wins, and the earlier
 * one goes on after it if it is longer. Ranges are half open: "m11-13" means the seconds 11 and
 * 12.
 */
#include "analysis/timeline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace analysis {
namespace {

// What the time line handed on, as text: "v<second>:<period>", "m<from>-<to>",
// "o<from>-<to>".
class Recorder : public TimelineSink {
 public:
  // The decoded frequency is left out here; the last test checks it.
  void Value(int64_t second, int32_t period, double) override {
    seen.push_back("v" + std::to_string(second) + ":" + std::to_string(period));
  }
  void Missing(int64_t from, int64_t to) override {
    seen.push_back("m" + std::to_string(from) + "-" + std::to_string(to));
  }
  void Overlap(int64_t from, int64_t to) override {
    seen.push_back("o" + std::to_string(from) + "-" + std::to_string(to));
  }
  std::vector<std::string> seen;
};

LogValues Log(int64_t start, std::vector<int32_t> periods) {
  LogValues log;
  log.start = start;
  log.periods = std::move(periods);
  return log;
}

struct TimelineCase {
  const char* name;
  std::vector<LogValues> logs;  // in the order of their start
  std::vector<std::string> seen;
};

class Timelines : public ::testing::TestWithParam<TimelineCase> {};

TEST_P(Timelines, TakeTheLaterLogWhereTwoCoverASecond) {
  Recorder r;
  Timeline timeline(r);
  for (const LogValues& log : GetParam().logs) timeline.Add(log);
  timeline.Finish();
  EXPECT_EQ(r.seen, GetParam().seen);
}

// A missing range is reported between two values but not at the ends: SecondsWithoutValue has
// zeros at 10 and 15 that leave no trace, while 12 and 13 give "m12-14". In LaterLogsBadLineWins
// the later log's 0 replaces the earlier log's 2 at second 11, so that second is an overlap and
// then missing. Empty logs set no bounds either: nothing is reported from 10 to 20 or up to 30.
INSTANTIATE_TEST_SUITE_P(
    Cases, Timelines,
    ::testing::Values(
        TimelineCase{"OneLog", {Log(10, {1, 2})}, {"v10:1", "v11:2"}},
        TimelineCase{"BackToBack", {Log(10, {1, 2}), Log(12, {3})}, {"v10:1", "v11:2", "v12:3"}},
        TimelineCase{"GapBetween", {Log(10, {1}), Log(13, {2})}, {"v10:1", "m11-13", "v13:2"}},
        TimelineCase{"Overlap",  // the later log's header is the true time
                     {Log(10, {1, 2, 3}), Log(11, {4, 5, 6})},
                     {"v10:1", "o11-13", "v11:4", "v12:5", "v13:6"}},
        TimelineCase{"LogInsideALog",
                     {Log(10, {1, 2, 3, 4}), Log(11, {5})},
                     {"v10:1", "o11-12", "v11:5", "v12:3", "v13:4"}},
        TimelineCase{"SameStartLaterGivenWins",
                     {Log(10, {1, 2}), Log(10, {3})},
                     {"o10-11", "v10:3", "v11:2"}},
        TimelineCase{
            "SecondsWithoutValue", {Log(10, {0, 1, 0, 0, 2, 0})}, {"v11:1", "m12-14", "v14:2"}},
        TimelineCase{"LaterLogsBadLineWins",
                     {Log(10, {1, 2}), Log(11, {0, 3})},
                     {"v10:1", "o11-12", "m11-12", "v12:3"}},
        TimelineCase{"EmptyLogs", {Log(10, {}), Log(20, {1}), Log(30, {})}, {"v20:1"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Timeline, DecodesAsTheProgramDoes) {
  // Overlap stays with the base class, as a single log cannot overlap.
  struct Hz : TimelineSink {
    void Value(int64_t, int32_t, double hz) override { got.push_back(hz); }
    void Missing(int64_t, int64_t) override {}
    std::vector<double> got;
  } sink;
  Timeline timeline(sink);
  timeline.Add(Log(0, {20000, 19990, 20010}));
  timeline.Finish();
  ASSERT_EQ(sink.got.size(), 3u);
  // A period of 20000 us must give exactly 50 Hz; the others are 1000000 / 19990 and 1000000 /
  // 20010, compared within rounding.
  EXPECT_EQ(sink.got[0], 50.0);
  EXPECT_NEAR(sink.got[1], 50.0250125062531, 1e-12);
  EXPECT_NEAR(sink.got[2], 49.9750124937531, 1e-12);
}

}  // namespace
}  // namespace analysis

/*
 * Checks how grid frequencies, one value a second, add up to the time by which a mains-driven
 * clock runs ahead or behind: a value of f Hz adds (f - 50) / 50 seconds. Most tests describe
 * their input as feeds and pass them to SpansOf, which sends them through the accumulator value by
 * value and again in runs of several lengths, and demands the same spans to the last digit. The
 * tests then compare the spans with sums worked out by hand. The last two tests drive the
 * accumulator and its sum directly.
 */
#include "analysis/gridtime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "live/decode.h"

namespace analysis {
namespace {

// Consecutive seconds: hz[i] belongs to second from + i, so a pause needs a new feed.
struct Feed {
  int64_t from;  // second of the first value
  std::vector<double> hz;
};

// With 17 significant digits two different doubles never print alike, so comparing the texts
// compares the sums exactly, without a tolerance.
std::string Text(const GridTimeSpan& s) {
  char text[200];
  std::snprintf(text, sizeof text, "%lld-%lld %.17g %.17g %.17g", (long long)s.start,
                (long long)s.end, s.deviation, s.minDeviation, s.maxDeviation);
  return text;
}

// The spans of the feeds given value by value, or in runs of at most `chunk` values (0:
// value by value).
std::vector<GridTimeSpan> SpansIn(const std::vector<Feed>& feeds, bool gapBetween, size_t chunk) {
  std::vector<GridTimeSpan> spans;
  GridTimeAccumulator grid([&](const GridTimeSpan& s) { spans.push_back(s); });
  for (const Feed& f : feeds) {
    for (size_t i = 0; i < f.hz.size();) {
      // The last run takes what is left: 700 values in runs of 300 go in as 300, 300 and 100.
      const size_t n = chunk == 0 ? 1 : std::min(chunk, f.hz.size() - i);
      if (chunk == 0)
        grid.Value(f.from + int64_t(i), f.hz[i]);
      else
        grid.Run(f.from + int64_t(i), n, [&](size_t k) { return f.hz[i + k]; });
      i += n;
    }
    // This also follows the last feed. Finish then has nothing left to end and must not hand on
    // another span.
    if (gapBetween) grid.Gap();
  }
  // Without a gap the last span is still running here; it reaches the list only through Finish.
  grid.Finish();
  return spans;
}

// Runs of values give exactly the spans that single values give.
std::vector<GridTimeSpan> SpansOf(const std::vector<Feed>& feeds, bool gapBetween = false) {
  const std::vector<GridTimeSpan> spans = SpansIn(feeds, gapBetween, 0);
  // Runs of 1 test Run against Value on the same steps, 300 cuts the long feeds in several places,
  // and 100000 is longer than any feed here, so each goes in whole.
  for (size_t chunk : {size_t(1), size_t(300), size_t(100000)}) {
    const std::vector<GridTimeSpan> inRuns = SpansIn(feeds, gapBetween, chunk);
    EXPECT_EQ(inRuns.size(), spans.size()) << "in runs of " << chunk;
    for (size_t i = 0; i < std::min(spans.size(), inRuns.size()); ++i)
      EXPECT_EQ(Text(inRuns[i]), Text(spans[i])) << "in runs of " << chunk;
  }
  return spans;
}

// Each second adds 0.01 / 50 = 0.0002 s, and 86400 of them make 17.28 s. The minimum is the sum
// after the first value, not the 0 before it.
TEST(GridTime, ADayAtFiftyPointZeroOneIsAheadBySeventeenPointTwoEightSeconds) {
  const std::vector<GridTimeSpan> spans = SpansOf({{1000, std::vector<double>(86400, 50.010)}});
  ASSERT_EQ(spans.size(), 1u);
  EXPECT_EQ(spans[0].start, 1000);
  EXPECT_EQ(spans[0].end, 1000 + 86400);
  EXPECT_EQ(spans[0].Seconds(), 86400);
  EXPECT_NEAR(spans[0].deviation, 17.28, 1e-9);
  EXPECT_NEAR(spans[0].maxDeviation, 17.28, 1e-9);
  EXPECT_NEAR(spans[0].minDeviation, 0.0002, 1e-12);  // after the first value
}

// Near 17 a single addition can round by almost 2e-15, which over 86400 equal steps could pile up
// to about 1.5e-10. The limit of 1e-11 therefore needs a sum that carries its rounding errors
// along.
TEST(GridTime, TheDecodedValueOfAPeriodAddsUpWithoutDrift) {
  const double hz = PeriodToFrequency("19996");  // 50.0100020004... Hz
  const std::vector<GridTimeSpan> spans = SpansOf({{0, std::vector<double>(86400, hz)}});
  ASSERT_EQ(spans.size(), 1u);
  EXPECT_NEAR(spans[0].deviation, 86400 * ((hz - 50) / 50), 1e-11);
  // The line before uses the decoded hz on both sides; this fixed number also catches a wrong
  // decoding.
  EXPECT_NEAR(spans[0].deviation, 17.283456691338, 1e-9);
}

TEST(GridTime, RunningMinimumAndMaximumFollowEveryValue) {
  // +0.01 s, then -0.02 s: the deviation runs 0.01, -0.01, 0.
  const std::vector<GridTimeSpan> spans = SpansOf({{0, {50.5, 49.0, 50.5}}});
  ASSERT_EQ(spans.size(), 1u);
  EXPECT_NEAR(spans[0].maxDeviation, 0.01, 1e-15);
  EXPECT_NEAR(spans[0].minDeviation, -0.01, 1e-15);
  EXPECT_NEAR(spans[0].deviation, 0.0, 1e-15);
}

struct SpanCase {
  const char* name;
  std::vector<Feed> feeds;
  bool gapBetween;
  // The end is the second after the last value: values at 10 and 11 make the span 10 to 12.
  std::vector<std::pair<int64_t, int64_t>> spans;  // start, end
};

class GridTimeSpans : public ::testing::TestWithParam<SpanCase> {};

TEST_P(GridTimeSpans, EndAtEveryGap) {
  const SpanCase& c = GetParam();
  const std::vector<GridTimeSpan> spans = SpansOf(c.feeds, c.gapBetween);
  ASSERT_EQ(spans.size(), c.spans.size());
  for (size_t i = 0; i < spans.size(); ++i) {
    EXPECT_EQ(spans[i].start, c.spans[i].first) << i;
    EXPECT_EQ(spans[i].end, c.spans[i].second) << i;
    // Each span starts from 0: two seconds at 50.5 Hz are 0.02 s whatever came before.
    EXPECT_NEAR(spans[i].deviation, 0.01 * double(spans[i].Seconds()), 1e-15) << i;
  }
}

// A feed that begins at the second where the last one ended (12 after 10 and 11) carries the span
// on. A later or an earlier second ends it, and so does a gap that is said, even when no second is
// missing.
INSTANTIATE_TEST_SUITE_P(
    Cases, GridTimeSpans,
    ::testing::Values(
        SpanCase{"OneRun", {{10, {50.5, 50.5}}, {12, {50.5}}}, false, {{10, 13}}},
        SpanCase{"MissingSecond", {{10, {50.5, 50.5}}, {13, {50.5}}}, false, {{10, 12}, {13, 14}}},
        SpanCase{"GapSaidWithoutTimeMoving",
                 {{10, {50.5, 50.5}}, {12, {50.5}}},
                 true,
                 {{10, 12}, {12, 13}}},
        SpanCase{"ClockBackwards", {{10, {50.5, 50.5}}, {5, {50.5}}}, false, {{10, 12}, {5, 6}}},
        SpanCase{"Nothing", {}, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The sum runs in blocks of values; a span after a gap starts from 0 also once its
// first block is added in, whatever the span before summed.
TEST(GridTime, ASpanAfterAGapStartsFromNothingPastItsFirstBlocks) {
  for (const bool gapSaid : {false, true}) {
    SCOPED_TRACE(gapSaid ? "a gap said" : "a second missing");
    const std::vector<GridTimeSpan> spans =
        SpansOf({{0, std::vector<double>(600, 50.5)},
                 {gapSaid ? 600 : 601, std::vector<double>(700, 50.0)}},
                gapSaid);
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_NEAR(spans[0].deviation, 6.0, 1e-12);
    EXPECT_EQ(spans[1].Seconds(), 700);
    // Values of exactly 50 Hz add exactly 0, so anything carried over from the 6 s of the first
    // span would show; hence no tolerance.
    EXPECT_EQ(spans[1].deviation, 0.0);
    EXPECT_EQ(spans[1].minDeviation, 0.0);
    EXPECT_EQ(spans[1].maxDeviation, 0.0);
  }
}

// Looking at the running span neither ends it nor hands it on; only the gap does.
TEST(GridTime, TheRunningSpanCanBeLookedAtAsItGrows) {
  std::vector<GridTimeSpan> ended;
  GridTimeAccumulator grid([&](const GridTimeSpan& s) { ended.push_back(s); });
  EXPECT_FALSE(grid.Current());
  grid.Value(100, 50.5);
  grid.Value(101, 50.5);
  ASSERT_TRUE(grid.Current());
  EXPECT_EQ(grid.Current()->start, 100);
  EXPECT_EQ(grid.Current()->end, 102);
  EXPECT_NEAR(grid.Current()->deviation, 0.02, 1e-15);
  EXPECT_TRUE(ended.empty());
  grid.Gap();
  EXPECT_FALSE(grid.Current());
  EXPECT_EQ(ended.size(), 1u);
  grid.Gap();  // nothing runs: nothing more ends
  EXPECT_EQ(ended.size(), 1u);
}

// At 1e16 neighbouring doubles lie 2 apart, so plain addition rounds each added 1 away and would
// end at 0 instead of 1000.
TEST(GridTime, ExactSumKeepsWhatPlainAdditionLoses) {
  ExactSum sum;
  sum.Add(1e16);
  for (int i = 0; i < 1000; ++i) sum.Add(1.0);
  sum.Add(-1e16);
  EXPECT_EQ(sum.Value(), 1000.0);
}

}  // namespace
}  // namespace analysis

/*
 * Feeds logs of one period value per second through a Timeline into a QualityAccumulator and
 * checks the rows that come out, one for each day, month or whole span. RowsOf keeps the order
 * this needs: add the logs, finish the timeline, then ask for the rows. Periods builds a log from
 * runs of equal values, and Hz converts a period as the decoder does, so that expected frequencies
 * can be compared exactly. Expected counts are in seconds.
 */
#include "analysis/quality.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "live/decode.h"

namespace analysis {
namespace {

// Midnight UTC, 19797 x 86400 = 1710460800: at offset 0 a log starting here begins its day's row.
const int64_t kMarch15 = DaysFromCivil({2024, 3, 15}) * kSecondsPerDay;

// Runs of one period: {period, seconds}; period 0 leaves the seconds without a value.
std::vector<int32_t> Periods(std::vector<std::pair<int32_t, int>> runs) {
  // Entry i belongs to second start + i: {{20000, 10}, {20100, 899}} gives 909 entries, the first
  // 20100 at second 10. A negative count would become a huge one in the cast to size_t.
  std::vector<int32_t> all;
  for (const auto& [period, seconds] : runs) all.insert(all.end(), size_t(seconds), period);
  return all;
}

double Hz(int32_t period) {
  return PeriodToFrequency(std::to_string(period));
}

struct Log {
  int64_t start;
  std::vector<int32_t> periods;
};

std::vector<QualityRow> RowsOf(const std::vector<Log>& logs, const char* profile = "ce",
                               QualityBy by = QualityBy::Day) {
  Zone zone = Zone::Fixed(0);
  // The profile is dereferenced unchecked, so the name must be one that ProfileNamed knows.
  QualityAccumulator quality(*ProfileNamed(profile), by, zone);
  Timeline timeline(quality);
  for (const Log& l : logs) {
    // A new LogValues for each log, since the last was moved from; the periods are copied, so a
    // caller can run the same logs twice.
    LogValues v;
    v.start = l.start;
    v.periods = l.periods;
    timeline.Add(std::move(v));
  }
  timeline.Finish();
  return quality.Rows();
}

TEST(Quality, ProfilesByName) {
  ASSERT_TRUE(ProfileNamed("ce"));
  EXPECT_DOUBLE_EQ(ProfileNamed("ce")->standardRange, 0.05);
  EXPECT_EQ(ProfileNamed("gb")->restoreS, 600);
  EXPECT_DOUBLE_EQ(ProfileNamed("nordic")->maxInstantaneous, 1.0);
  EXPECT_FALSE(ProfileNamed("CE"));
  EXPECT_FALSE(ProfileNamed("uk"));
}

TEST(Quality, ADayAtFiftyPointZeroOneHertz) {
  const std::vector<QualityRow> rows = RowsOf({{kMarch15, Periods({{19996, 86400}})}});
  ASSERT_EQ(rows.size(), 1u);
  const QualityRow& r = rows[0];
  EXPECT_EQ(r.period, "2024-03-15");
  EXPECT_EQ(r.values, 86400);
  EXPECT_EQ(r.gaps, 0);
  EXPECT_NEAR(r.gridTime, 86400 * (Hz(19996) - 50) / 50, 1e-9);
  // 0.01 Hz too fast for a day gains 86400 x 0.01 / 50 = 17.28 s. The check above uses Hz on both
  // sides; this number does not depend on it.
  EXPECT_NEAR(r.gridTime, 17.28, 0.005);
  EXPECT_DOUBLE_EQ(r.mean, Hz(19996));
  EXPECT_EQ(r.stddev, 0);
  for (double p : r.percentile) EXPECT_EQ(p, Hz(19996));
  EXPECT_EQ(r.below + r.above + r.beyondMax + r.notRestored, 0);
}

// 100 s at 50 Hz, 30 s at 49.925 Hz, 20 s at 50.075 Hz, 10 s at 48.78 Hz, 100 s at 50 Hz.
const std::vector<int32_t> kSquares =
    Periods({{20000, 100}, {20030, 30}, {19970, 20}, {20500, 10}, {20000, 100}});

struct BandCase {
  const char* profile;
  int64_t below, above, beyondMax;
};

class QualityBands : public ::testing::TestWithParam<BandCase> {};

// Under "ce" the band is 50 Hz +/- 0.05, so 49.925 Hz (30 s) and 48.78 Hz (10 s) make 40 s below
// and 50.075 Hz makes 20 s above. The other two profiles expect only the 10 s at 48.78 Hz outside.
TEST_P(QualityBands, CountTheSecondsOfSquareExcursions) {
  const std::vector<QualityRow> rows = RowsOf({{kMarch15, kSquares}}, GetParam().profile);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].below, GetParam().below);
  EXPECT_EQ(rows[0].above, GetParam().above);
  EXPECT_EQ(rows[0].beyondMax, GetParam().beyondMax);
  EXPECT_EQ(rows[0].notRestored, 0);  // 10 s beyond the trigger only
  EXPECT_DOUBLE_EQ(rows[0].min, Hz(20500));
  EXPECT_DOUBLE_EQ(rows[0].max, Hz(19970));
}

INSTANTIATE_TEST_SUITE_P(Profiles, QualityBands,
                         ::testing::Values(BandCase{"ce", 40, 20, 10}, BandCase{"gb", 10, 0, 10},
                                           BandCase{"nordic", 10, 0, 10}),
                         [](const auto& info) { return std::string(info.param.profile); });

struct RestoreCase {
  const char* name;
  std::vector<std::pair<int32_t, int>> runs;
  int64_t notRestored;
};

class NotRestored : public ::testing::TestWithParam<RestoreCase> {};

// A run starts beyond the trigger and ends only back within the narrower band, or at a gap or the
// end of the data. It counts when strictly longer than 900 s under "ce": 900 s gives 0, 901 s
// gives 1. Seconds between band and trigger still belong to it, so 60 + 900 = 960 s counts, while
// two runs of 60 s parted by a gap of 2000 s are not joined.
TEST_P(NotRestored, CountsRunsLongerThanTheRestoreTime) {
  const std::vector<QualityRow> rows = RowsOf({{kMarch15, Periods(GetParam().runs)}});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].notRestored, GetParam().notRestored);
}

// 20100 us: 49.751 Hz, beyond the 100 mHz trigger; 20040 us: 49.900 Hz, within the
// trigger but not back within the 25 mHz band; 20000 us: 50 Hz, back within it.
INSTANTIATE_TEST_SUITE_P(
    Cases, NotRestored,
    ::testing::Values(
        RestoreCase{"BackAfter14Min59", {{20000, 10}, {20100, 899}, {20000, 10}}, 0},
        RestoreCase{"BackAfter15Min", {{20000, 10}, {20100, 900}, {20000, 10}}, 0},
        RestoreCase{"BackAfter15Min01", {{20000, 10}, {20100, 901}, {20000, 10}}, 1},
        RestoreCase{"WithinTriggerButNotBand", {{20100, 60}, {20040, 900}, {20000, 10}}, 1},
        RestoreCase{"EndedByAGap", {{20100, 60}, {0, 2000}, {20100, 60}, {20000, 1}}, 0},
        RestoreCase{"LongRunEndedByAGap", {{20100, 1000}, {0, 10}, {20000, 10}}, 1},
        RestoreCase{"LongRunAtTheEnd", {{20000, 10}, {20100, 901}}, 1},
        RestoreCase{"TwoRuns", {{20100, 901}, {20000, 1}, {20100, 901}, {20000, 1}}, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// Each day holds 600 s of the run, too little to count alone. Only the whole 1200 s exceed 900 s,
// so the run must be followed through midnight and then credited to the first day's row.
TEST(Quality, ARunAcrossMidnightCountsInTheDayItBegan) {
  const int64_t start = kMarch15 + kSecondsPerDay - 600;  // 23:50
  const std::vector<QualityRow> rows = RowsOf({{start, Periods({{20100, 1200}, {20000, 10}})}});
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].period, "2024-03-15");
  EXPECT_EQ(rows[0].values, 600);
  EXPECT_EQ(rows[0].notRestored, 1);
  EXPECT_EQ(rows[1].period, "2024-03-16");
  EXPECT_EQ(rows[1].values, 610);
  EXPECT_EQ(rows[1].notRestored, 0);
}

TEST(Quality, PercentilesByNearestRank) {
  std::vector<int32_t> periods;
  for (int i = 0; i < 100; ++i) periods.push_back(20000 + i);  // sorted by Hz: i = 99 first
  const std::vector<QualityRow> rows = RowsOf({{kMarch15, periods}});
  ASSERT_EQ(rows.size(), 1u);
  // Rank k from the least frequency has period 20100 - k, so ranks 1, 5, 10, 90, 95 and 99 give
  // these. The ranks are whole numbers here and must not be pushed up by one.
  const int32_t expected[] = {20099, 20095, 20090, 20010, 20005, 20001};
  for (size_t i = 0; i < kPercentileCount; ++i)
    EXPECT_EQ(rows[0].percentile[i], Hz(expected[i])) << kPercentiles[i];

  // Ten values: the 1 % value is the least, the 95 % and 99 % ones the greatest.
  const std::vector<QualityRow> ten =
      RowsOf({{kMarch15, {20000, 19999, 19998, 19997, 19996, 19995, 19994, 19993, 19992, 19991}}});
  const int32_t tenth[] = {20000, 20000, 20000, 19992, 19991, 19991};
  for (size_t i = 0; i < kPercentileCount; ++i)
    EXPECT_EQ(ten[0].percentile[i], Hz(tenth[i])) << kPercentiles[i];
}

// The p % value is the one at rank ceil(p / 100 x N) counted from the least: where
// rounding the rank, or cutting it, would take another.
TEST(Quality, APercentileIsTheValueAtTheCeilingRank) {
  const struct {
    int values;  // periods 20000 .. 20000 + values - 1: the least frequency has the greatest
    // In the order of kPercentiles; the value at rank r has period 20000 + values - r, so rank 12
    // of 13 is 20001.
    int32_t want[kPercentileCount];
  } cases[] = {
      // 7 values: ranks 0.07, 0.35, 0.7, 6.3, 6.65, 6.93 go up to 1, 1, 1, 7, 7, 7.
      {7, {20006, 20006, 20006, 20000, 20000, 20000}},
      // 13 values: 0.13, 0.65, 1.3, 11.7, 12.35, 12.87 go up to 1, 1, 2, 12, 13, 13.
      {13, {20012, 20012, 20011, 20001, 20000, 20000}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.values) + " values");
    std::vector<int32_t> periods;
    for (int i = 0; i < c.values; ++i) periods.push_back(20000 + i);
    const std::vector<QualityRow> rows = RowsOf({{kMarch15, periods}});
    ASSERT_EQ(rows.size(), 1u);
    for (size_t i = 0; i < kPercentileCount; ++i)
      EXPECT_EQ(rows[0].percentile[i], Hz(c.want[i])) << kPercentiles[i] << " %";
  }
}

// Two values lie on each side of the mean at the same distance, so dividing by N gives exactly
// half the difference. Dividing by N - 1 would give about 1.15 times that and fail.
TEST(Quality, MeanAndPopulationSpread) {
  const std::vector<QualityRow> rows = RowsOf({{kMarch15, {20000, 20100, 20000, 20100}}});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_NEAR(rows[0].mean, (Hz(20000) + Hz(20100)) / 2, 1e-12);
  EXPECT_NEAR(rows[0].stddev, (Hz(20000) - Hz(20100)) / 2, 1e-12);
}

TEST(Quality, GapsAndOverlapsOfTwoLogs) {
  // Values at 0..9 and 20..29: 10 s of gap; then a log 40..59 overlapped by one at 50..69.
  const std::vector<QualityRow> rows = RowsOf({{kMarch15, Periods({{20000, 10}})},
                                               {kMarch15 + 20, Periods({{20000, 10}})},
                                               {kMarch15 + 40, Periods({{20000, 20}})},
                                               {kMarch15 + 50, Periods({{20000, 20}})}});
  ASSERT_EQ(rows.size(), 1u);
  // The last two logs cover 40..69 together: 30 distinct seconds, with the shared 50..59 counted
  // once as values and reported as overlap.
  EXPECT_EQ(rows[0].values, 10 + 10 + 30);
  // Seconds 10..19 and 30..39 lie between logs.
  EXPECT_EQ(rows[0].gaps, 10 + 10);
  EXPECT_EQ(rows[0].overlaps, 10);
}

TEST(Quality, ByMonthAndForAll) {
  // 23:58:20 on the last day of March, so 200 values split evenly over two months.
  const int64_t march31 = DaysFromCivil({2024, 3, 31}) * kSecondsPerDay + kSecondsPerDay - 100;
  const std::vector<Log> logs = {{march31, Periods({{20000, 200}})}};
  const std::vector<QualityRow> months = RowsOf(logs, "ce", QualityBy::Month);
  ASSERT_EQ(months.size(), 2u);
  EXPECT_EQ(months[0].period, "2024-03");
  EXPECT_EQ(months[0].values, 100);
  EXPECT_EQ(months[1].period, "2024-04");
  const std::vector<QualityRow> all = RowsOf(logs, "ce", QualityBy::All);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].period, "all");
  EXPECT_EQ(all[0].values, 200);
}

TEST(Quality, DaysAreLocalCalendarDays) {
  // Set up by hand because RowsOf fixes the offset at 0. The log starts at 22:00 UTC on 14 March,
  // so grouping by UTC days would name the day before.
  Zone zone = Zone::Fixed(120);
  QualityAccumulator quality(*ProfileNamed("ce"), QualityBy::Day, zone);
  Timeline timeline(quality);
  LogValues v;
  v.start = kMarch15 - 2 * 3600;  // 00:00 at +02:00
  v.periods = Periods({{20000, 10}});
  timeline.Add(std::move(v));
  timeline.Finish();
  const std::vector<QualityRow> rows = quality.Rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].period, "2024-03-15");
}

}  // namespace
}  // namespace analysis

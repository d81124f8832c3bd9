/*
 * Draws long runs from the line generator and measures them. The lines are judged from their text
 * alone, so the kind the generator states for a line is checked against what was sent. Runs
 * without faults must wander slowly about 50 Hz; runs with faults must show each kind in its form
 * and share, and an undisturbed wander beneath. The seeds are fixed, so a failing run can be
 * repeated.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <vector>

#include "tools/simulator/line_generator.h"

namespace sim {
namespace {

// True for an empty text too, which is why KindOfText tests for empty first.
bool AllDigits(const std::string& text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// The text is a period in microseconds: "20000" gives 50 Hz. Callers keep out "00000", which would
// give infinity.
double FrequencyOf(const std::string& text) {
  return 1e6 / std::stoi(text);
}

// Each call makes a new generator, so equal arguments must give equal lines.
std::vector<SimLine> Take(uint64_t seed, double bad, int count) {
  LineGenerator generator(seed, bad);
  std::vector<SimLine> lines;
  for (int i = 0; i < count; ++i) lines.push_back(generator.Next());
  return lines;
}

TEST(FormatPeriod, FiveDigitsZeroPadded) {
  // A period that does not fit five digits is held at the nearer end: 123456 gives 99999 and -3
  // gives 00000.
  const struct {
    int period;
    const char* text;
  } cases[] = {{20000, "20000"}, {500, "00500"},    {0, "00000"},
               {99999, "99999"}, {123456, "99999"}, {-3, "00000"}};
  for (const auto& c : cases) EXPECT_EQ(FormatPeriod(c.period), c.text) << c.period;
}

TEST(PeriodForFrequency, RoundsToWholeMicroseconds) {
  EXPECT_EQ(PeriodForFrequency(50.0), 20000);
  // 1e6 / 50.025 is 19990.005, and 1e6 / 49.975 is 20010.005.
  EXPECT_EQ(PeriodForFrequency(50.025), 19990);
  EXPECT_EQ(PeriodForFrequency(49.975), 20010);
}

// A day of lines at one a second, for several seeds.
class GoodLines : public ::testing::TestWithParam<uint64_t> {};

TEST_P(GoodLines, FiveDigitPeriodsWanderingSlowlyNear50Hz) {
  const std::vector<SimLine> lines = Take(GetParam(), 0, 86400);
  int within_005 = 0;
  double largest_deviation = 0, sum = 0, previous = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& text = lines[i].text;
    ASSERT_EQ(lines[i].kind, LineKind::kGood);
    ASSERT_EQ(text.size(), 5u) << i;
    ASSERT_TRUE(AllDigits(text)) << text;
    const double hz = FrequencyOf(text);
    ASSERT_GE(hz, 49.5) << i;
    ASSERT_LE(hz, 50.5) << i;
    // The first line has nothing before it; previous is still 0. Near 50 Hz one microsecond is
    // 0.0025 Hz, so a step must stay below about 20 microseconds.
    if (i > 0) {
      ASSERT_LT(std::fabs(hz - previous), 0.05) << "no slow wander at line " << i;
    }
    previous = hz;
    sum += hz;
    if (std::fabs(hz - 50) <= 0.05) ++within_005;
    largest_deviation = std::max(largest_deviation, std::fabs(hz - 50));
  }
  EXPECT_NEAR(sum / lines.size(), 50.0, 0.05);
  EXPECT_GT(within_005, 0.85 * lines.size()) << "mostly within 0.05 Hz";
  EXPECT_GT(largest_deviation, 0.06) << "the frequency should wander, not stand";
  EXPECT_LT(largest_deviation, 0.31);
}

INSTANTIATE_TEST_SUITE_P(Seeds, GoodLines, ::testing::Values(1, 2, 3, 42, 20240315));

TEST(LineGenerator, SameSeedSameSequenceOtherSeedOther) {
  auto texts = [](uint64_t seed) {
    std::vector<std::string> out;
    for (const SimLine& line : Take(seed, 0.3, 2000)) out.push_back(line.text);
    return out;
  };
  EXPECT_EQ(texts(7), texts(7));
  EXPECT_NE(texts(7), texts(8));
}

// The kind a receiver can tell from the text alone; five digits other than 00000 come
// out as kGood, whether or not they jump.
LineKind KindOfText(const std::string& text) {
  if (text.empty()) return LineKind::kEmpty;
  if (!AllDigits(text)) return LineKind::kNonDigit;
  if (text.size() != 5) return LineKind::kWrongLength;
  return text == "00000" ? LineKind::kZeroPeriod : LineKind::kGood;
}

TEST(LineGenerator, BadLinesHaveTheirKindsFormAndShare) {
  const std::vector<SimLine> lines = Take(11, 0.2, 50000);
  std::map<LineKind, int> seen;
  // A jump is measured from the last number sent, jump or not, but a good line from the last good
  // one. After 50.00 and a jump to 51.50, the next good line must still lie within 0.05 of 50.00.
  double last_number_hz = 50, last_good_hz = 50;
  for (const SimLine& line : lines) {
    ++seen[line.kind];
    const LineKind by_text = KindOfText(line.text);
    ASSERT_EQ(by_text, line.kind == LineKind::kJump ? LineKind::kGood : line.kind)
        << '"' << line.text << '"';
    if (line.kind == LineKind::kNonDigit) {
      ASSERT_EQ(line.text.size(), 5u);
      ASSERT_EQ(std::count_if(line.text.begin(), line.text.end(),
                              [](char c) { return std::isalpha(static_cast<unsigned char>(c)); }),
                1)
          << line.text;
      ASSERT_EQ(line.text.find_first_of("xX"), std::string::npos) << "could read as hex";
    }
    if (line.kind == LineKind::kWrongLength) {
      ASSERT_LE(line.text.size(), 9u);
    }
    // Lines without a usable period, 00000 among them, leave both remembered frequencies as they
    // were.
    if (by_text != LineKind::kGood) continue;
    const double hz = FrequencyOf(line.text);
    if (line.kind == LineKind::kJump) {
      ASSERT_GT(std::fabs(hz - last_number_hz), 1.0) << line.text;
      ASSERT_NEAR(hz, 50.0, 2.5) << "jumps should not walk off";
    } else {
      ASSERT_NEAR(hz, 50.0, 0.5);
      ASSERT_LT(std::fabs(hz - last_good_hz), 0.05) << "faults must not disturb the wander";
      last_good_hz = hz;
    }
    last_number_hz = hz;
  }
  const int bad = static_cast<int>(lines.size()) - seen[LineKind::kGood];
  // Of 50000 lines about 10000 are bad, give or take 1000; each of the five kinds then has about
  // 2000, give or take 500.
  EXPECT_NEAR(bad, 0.2 * lines.size(), 0.02 * lines.size());
  for (LineKind kind : {LineKind::kWrongLength, LineKind::kNonDigit, LineKind::kEmpty,
                        LineKind::kZeroPeriod, LineKind::kJump})
    EXPECT_NEAR(seen[kind], bad / 5.0, bad * 0.05) << static_cast<int>(kind);
}

// Both ends of the range are exact, not merely likely: one exception in 3000 lines fails.
TEST(LineGenerator, EveryLineBadAtProbabilityOneNoneAtZero) {
  for (const SimLine& line : Take(5, 1.0, 3000)) ASSERT_NE(line.kind, LineKind::kGood);
  for (const SimLine& line : Take(5, 0.0, 3000)) ASSERT_EQ(line.kind, LineKind::kGood);
}

}  // namespace
}  // namespace sim

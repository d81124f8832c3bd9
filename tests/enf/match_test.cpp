// The trace and the match on their own, without files: tones made in memory, and logs'
// values made up second by second.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "enf/match.h"
#include "enf/trace.h"

namespace {

// Checks that a hum's frequency can be traced second by second out of sound, and that a clip of
// such values is found again in a reference. Tone makes samples that MemorySound feeds to
// TraceOfSound, whose points are held against the frequencies put in. For the match, Logs makes a
// reference and ClipOf copies a stretch of it with noise and holes, so the right start is known
// beforehand. BruteForce gives a second, slower answer to hold Matcher::Best against. The random
// generators have fixed seeds, so a failure can be repeated.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Hands out its samples once, front to back, with no way to rewind: each trace needs a new one.
class MemorySound : public enf::SoundSource {
 public:
  MemorySound(std::vector<float> samples, double rate) : s_(std::move(samples)), rate_(rate) {}
  double Rate() const override { return rate_; }
  size_t Read(float* mono, size_t frames) override {
    // at_ never passes the size, so the subtraction cannot wrap; once the samples are used up,
    // each call returns 0.
    const size_t n = std::min(frames, s_.size() - at_);
    std::memcpy(mono, s_.data() + at_, n * sizeof(float));
    at_ += n;
    return n;
  }

 private:
  std::vector<float> s_;
  double rate_;
  size_t at_ = 0;
};

// A hum of the given harmonics' amplitudes whose fundamental is hz[k] in second k, in
// white noise of the first harmonic's amplitude: the bands' floors alike, so the clearest
// peak is the strongest harmonic's.
std::vector<float> Tone(const std::vector<double>& hz, int rate,
                        const std::vector<double>& harmonics) {
  std::mt19937 random(4);
  std::normal_distribution<double> noise;
  std::vector<float> out(hz.size() * size_t(rate));
  double phase = 0;
  for (size_t n = 0; n < out.size(); ++n) {
    // Adding up the phase, instead of taking the sine of the current frequency times the time,
    // keeps the wave unbroken where hz changes between seconds.
    phase += 2 * M_PI * hz[n / size_t(rate)] / rate;
    double v = harmonics[0] * noise(random);
    for (size_t h = 0; h < harmonics.size(); ++h)
      v += harmonics[h] * std::sin(double(h + 1) * phase);
    out[n] = float(0.1 * v);
  }
  return out;
}

struct ToneCase {
  const char* name;
  int rate;
  int nominal;
  // Index 0 is the first harmonic, whereas asked and expected count from 1: {1, 3} makes the
  // second harmonic three times as strong as the first.
  std::vector<double> harmonics;
  int asked;     // 0: auto
  int expected;  // the harmonic followed
};

class TraceOfTone : public ::testing::TestWithParam<ToneCase> {};

// Each second's frequency within 1 mHz of the tone's, away from its steps, through the
// harmonic asked for or the strongest.
TEST_P(TraceOfTone, FollowsTheHum) {
  const ToneCase& c = GetParam();
  std::vector<double> hz(60);
  // A ramp of 1 mHz a second with a jump of 50 mHz at second 30: for 50 Hz, 49.980 at k = 0,
  // 50.009 at 29 and 50.060 at 30.
  for (size_t k = 0; k < hz.size(); ++k)
    hz[k] = c.nominal + 0.001 * (double(k) - 20) + (k >= 30 ? 0.05 : 0);
  MemorySound sound(Tone(hz, c.rate, c.harmonics), c.rate);
  enf::TraceSettings s;
  s.nominal = c.nominal;
  s.harmonic = c.asked;
  s.threads = 3;
  const enf::Trace trace = enf::TraceOfSound(sound, s);
  EXPECT_EQ(trace.harmonic, c.expected);
  ASSERT_EQ(trace.points.size(), 60u);
  const size_t edge = size_t(s.windowSeconds / 2);
  for (size_t k = 0; k < hz.size(); ++k) {
    const enf::TracePoint& p = trace.points[k];
    if (k < edge || k + edge >= hz.size()) {
      EXPECT_FALSE(p.usable) << k;  // the window does not fit
      continue;
    }
    EXPECT_TRUE(p.usable) << k;
    EXPECT_GT(p.qualityDb, 20) << k;
    // A window reaching across second 30 holds two levels 50 mHz apart, so there only usability
    // and quality are checked.
    if (k + edge < 30 || k > 30 + edge) {  // the window away from the step
      // The point gives the fundamental whichever harmonic was followed: in SecondStronger8k the
      // peak lies near 100 Hz, yet hz must read about 50.
      EXPECT_NEAR(p.hz, hz[k], 0.001) << k;
    }
  }
}

// ThirdAsked48k asks for the weakest of its harmonics, so a request must win over strength;
// FourthOf60Hz leaves the choice open and must end at 240 Hz.
INSTANTIATE_TEST_SUITE_P(
    Tones, TraceOfTone,
    ::testing::Values(ToneCase{"SecondStronger8k", 8000, 50, {1, 3}, 0, 2},
                      ToneCase{"FirstStronger44k", 44100, 50, {3, 1}, 0, 1},
                      ToneCase{"ThirdAsked48k", 48000, 50, {1, 1, 0.5}, 3, 3},
                      ToneCase{"FourthOf60Hz", 48000, 60, {0.2, 0.2, 0.2, 1}, 0, 4},
                      ToneCase{"SixtyHzAsFirst", 8000, 60, {1, 0.5}, 1, 1}),
    [](const ::testing::TestParamInfo<ToneCase>& i) { return std::string(i.param.name); });

// Forty seconds of zeros still give forty points: a second without a hum is marked unusable, not
// left out.
TEST(Trace, SilenceHasNoUsableSecond) {
  MemorySound sound(std::vector<float>(40 * 8000, 0.0f), 8000);
  const enf::Trace trace = enf::TraceOfSound(sound, enf::TraceSettings());
  EXPECT_EQ(trace.points.size(), 40u);
  EXPECT_EQ(trace.Usable(), 0u);
}

// Logs' values of a grid-like wander, with gaps.
enf::Reference Logs(size_t seconds, uint32_t seed) {
  std::mt19937 random(seed);
  std::normal_distribution<double> normal;
  enf::Reference ref;
  ref.first = 1700000000;
  double d = 0;
  for (size_t i = 0; i < seconds; ++i) {
    // Keeping 98 % of the last deviation draws the walk back to 50 Hz; it spreads by about 0.004 /
    // sqrt(1 - 0.98 * 0.98), some 20 mHz.
    d = 0.98 * d + 0.004 * normal(random);
    ref.hz.push_back(float(50 + d));
  }
  // Gaps of 40 s, as far as they fit: a reference of 5000 seconds ends just before the first one
  // and has none.
  for (size_t gap : {5000, 12000, 12300})
    for (size_t i = gap; i < gap + 40 && i < seconds; ++i)
      ref.hz[i] = std::numeric_limits<float>::quiet_NaN();
  return ref;
}

// The clip: the logs' values from `at` (an index, maybe before the first), with noise and
// some seconds missing.
std::vector<double> ClipOf(const enf::Reference& ref, int64_t at, size_t length, uint32_t seed) {
  std::mt19937 random(seed);
  std::normal_distribution<double> noise(0, 0.001);
  // What the loop skips stays NaN: seconds outside the reference, and t = 3, 20, 37 and so on. The
  // reference's own gaps come through as NaN as well, since adding to NaN gives NaN.
  std::vector<double> clip(length, kNaN);
  for (size_t t = 0; t < length; ++t) {
    const int64_t i = at + int64_t(t);
    if (i >= 0 && i < int64_t(ref.hz.size()) && t % 17 != 3)
      clip[t] = double(ref.hz[size_t(i)]) + 0.025 + noise(random);  // 0.025: the clock's shift
  }
  return clip;
}

// The best non-overlapping matches, offset by offset, worked out directly.
std::vector<enf::Match> BruteForce(const enf::Matcher& m, const enf::Reference& ref,
                                   const std::vector<double>& clip, size_t count) {
  size_t usable = 0;
  for (double v : clip) usable += !std::isnan(v);
  // Nine tenths of the clip's usable seconds must meet a value, and at least kMinSeconds: 37
  // usable give 33.3, so 34 unless kMinSeconds is higher. The 1e-9 stops a product that rounding
  // left a hair above a whole number from being raised by one.
  const size_t need = std::max(enf::kMinSeconds, size_t(std::ceil(0.9 * double(usable) - 1e-9)));
  std::vector<enf::Match> all;
  // From the start where only the clip's last second meets the first value to the one where only
  // its first second meets the last value: 300 s against 20000 values make 20299 starts.
  for (int64_t s = ref.first - int64_t(clip.size()) + 1; s < ref.first + int64_t(ref.hz.size());
       ++s) {
    const enf::Match match = m.At(clip, s);
    if (match.seconds >= need && match.correlation != 0) all.push_back(match);
  }
  std::sort(all.begin(), all.end(),
            [](const enf::Match& a, const enf::Match& b) { return a.correlation > b.correlation; });
  std::vector<enf::Match> best;
  // Best first, a start is taken only if it lies at least a clip's length from those already
  // taken; otherwise the close neighbours of a good match could fill the list.
  for (const enf::Match& a : all) {
    bool apart = true;
    for (const enf::Match& b : best)
      apart = apart && std::llabs(a.start - b.start) >= int64_t(clip.size());
    if (apart) best.push_back(a);
    if (best.size() == count) break;
  }
  return best;
}

struct MatchCase {
  const char* name;
  // The true start as an index into the reference; -20 puts the clip's first 20 seconds before the
  // first value, where ClipOf leaves them NaN.
  int64_t at;
  size_t length;
  int threads;
};

class MatchOverAllOffsets : public ::testing::TestWithParam<MatchCase> {};

// The transform's answer is the direct one: the same starts, in the same order.
TEST_P(MatchOverAllOffsets, IsTheDirectOne) {
  const MatchCase& c = GetParam();
  const enf::Reference ref = Logs(20000, 3);
  enf::Matcher m(ref, c.threads);
  const std::vector<double> clip = ClipOf(ref, c.at, c.length, 9);
  const std::vector<enf::Match> fast = m.Best(clip, 4);
  const std::vector<enf::Match> slow = BruteForce(m, ref, clip, 4);
  ASSERT_EQ(fast.size(), slow.size());
  ASSERT_FALSE(fast.empty());
  EXPECT_EQ(fast[0].start, ref.first + c.at);
  EXPECT_GT(fast[0].correlation, 0.97);
  for (size_t i = 0; i < fast.size(); ++i) {
    EXPECT_EQ(fast[i].start, slow[i].start) << i;
    // Compared without a tolerance: Best has to report the very number At computes, not one that
    // is merely close.
    EXPECT_EQ(fast[i].correlation, slow[i].correlation) << i;
    EXPECT_EQ(fast[i].seconds, slow[i].seconds) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Clips, MatchOverAllOffsets,
                         ::testing::Values(MatchCase{"Middle", 7777, 300, 1},
                                           MatchCase{"AcrossTheBlocks", 8192 - 310, 300,
                                                     4},  // a block holds 8192 - 299 offsets
                                           MatchCase{"OverAGap", 4900, 600, 3},
                                           MatchCase{"BeforeTheFirstValue", -20, 300, 2},
                                           MatchCase{"AfterTheLastValue", 20000 - 280, 300, 2},
                                           MatchCase{"Short", 15000, 40, 8}),
                         [](const ::testing::TestParamInfo<MatchCase>& i) {
                           return std::string(i.param.name);
                         });

TEST(Match, TooFewSecondsGiveNone) {
  const enf::Reference ref = Logs(5000, 1);
  enf::Matcher m(ref, 2);
  std::vector<double> clip = ClipOf(ref, 100, 300, 1);
  for (size_t t = 0; t < clip.size(); ++t)
    if (t % 20) clip[t] = kNaN;  // 15 usable
  EXPECT_TRUE(m.Best(clip, 3).empty());
  // A reference without values must give an empty answer too, even for a clip with plenty of
  // usable seconds.
  EXPECT_TRUE(enf::Matcher(enf::Reference(), 1).Best(ClipOf(ref, 100, 300, 1), 3).empty());
}

TEST(Match, ClearNeedsCorrelationAndLead) {
  auto match = [](double r) {
    enf::Match m;
    m.correlation = r;
    return m;
  };
  // The ratios noted below are the variance the runner-up leaves unexplained over what the best
  // match leaves, one minus the squared correlation each. A lone match has no runner-up and stands
  // on its correlation: 0.99 is enough, 0.7 is not.
  struct Case {
    std::vector<double> r;
    bool clear;
  } cases[] = {
      {{}, false},           {{0.99}, true},
      {{0.7}, false},        {{0.99, 0.97}, true},  // (1 - 0.9409) / (1 - 0.9801): 2.97
      {{0.95, 0.93}, false},                        // 1.38
      {{0.79, 0.1}, false},  {{0.85, -0.9}, true},  // a negative correlation explains nothing: 1 /
                                                    // 0.2775
  };
  for (const Case& c : cases) {
    std::vector<enf::Match> matches;
    for (double r : c.r) matches.push_back(match(r));
    EXPECT_EQ(enf::IsClear(matches), c.clear) << c.r.size() << " " << (c.r.empty() ? 0 : c.r[0]);
  }
}

// A clip whose middle 30 s were cut out: the pieces after the cut lie 30 s later.
TEST(Match, PiecesShowACut) {
  const enf::Reference ref = Logs(20000, 5);
  enf::Matcher m(ref, 4);
  // Clip seconds 0 to 119 are values 1000 to 1119, seconds 120 to 299 are values 1150 to 1329.
  // Counted back to the clip's second 0, the second part starts at 1150 - 120 = 1030.
  std::vector<double> clip = ClipOf(ref, 1000, 120, 2);
  const std::vector<double> after = ClipOf(ref, 1000 + 150, 180, 3);
  clip.insert(clip.end(), after.begin(), after.end());
  const std::vector<enf::Match> whole = m.Best(clip, 1);
  ASSERT_EQ(whole.size(), 1u);
  EXPECT_EQ(whole[0].start, ref.first + 1000 + 30);  // the longer part wins
  const std::vector<enf::Piece> pieces = enf::MatchPieces(m, clip, 60, whole[0].start);
  ASSERT_EQ(pieces.size(), 5u);
  // Shifts are relative to the start handed in, here 1030: the two pieces before the cut fit at
  // 1000, hence -30.
  const int64_t shifts[] = {-30, -30, 0, 0, 0};
  for (size_t i = 0; i < pieces.size(); ++i) {
    EXPECT_TRUE(pieces[i].matched) << i;
    EXPECT_EQ(pieces[i].from, 60 * i);
    EXPECT_EQ(pieces[i].shift, shifts[i]) << i;
  }
}

// Cut in the middle: the anchor is the half that matches clearly.
TEST(Match, AnchorOfACutInTheMiddleIsAHalf) {
  const enf::Reference ref = Logs(20000, 6);
  enf::Matcher m(ref, 4);
  std::vector<double> clip = ClipOf(ref, 2000, 150, 2);
  const std::vector<double> after = ClipOf(ref, 2000 + 180, 150, 3);
  clip.insert(clip.end(), after.begin(), after.end());
  // Both halves are 150 s long, so either may become the anchor and the checks go by anchor.from.
  // Start() is where the clip's second 0 would lie: 2000 by the first half, 2180 - 150 = 2030 by
  // the second.
  const enf::Anchor anchor = enf::AnchorOf(m, clip, m.Best(clip, 2));
  EXPECT_EQ(anchor.to - anchor.from, 150u);
  EXPECT_EQ(anchor.Start(), ref.first + 2000 + (anchor.from ? 30 : 0));
  const std::vector<enf::Piece> pieces = enf::MatchPieces(m, clip, 50, anchor.Start());
  ASSERT_EQ(pieces.size(), 6u);
  for (const enf::Piece& p : pieces) {
    // True for a piece outside the anchor's half. Seen from the first half the others lie 30 s
    // later, seen from the second 30 s earlier.
    const bool otherHalf = (p.from < 150) == (anchor.from == 150);
    EXPECT_EQ(enf::Disagrees(p), otherHalf) << p.from;
    EXPECT_EQ(p.shift, otherHalf ? (anchor.from ? -30 : 30) : 0) << p.from;
  }
}

TEST(Reference, PlacesValuesOnTheTimeLine) {
  enf::Reference ref;
  enf::ReferenceSink sink(ref);
  sink.Value(100, 20000, 50.0);
  // The end is exclusive: 101 to 103 are empty and the run starts at 104. The values thus land at
  // indices 0, 4, 5 and 7, and index 6 is the untold gap.
  sink.Missing(101, 104);
  const int32_t periods[] = {19990, 20010};
  analysis::PeriodTable table;
  table.Hz(19990);
  table.Hz(20010);
  sink.Run(104, periods, 2, table);
  sink.Value(107, 20000, 50.0);  // a gap told by nothing but the next value
  EXPECT_EQ(ref.first, 100);
  ASSERT_EQ(ref.hz.size(), 8u);
  EXPECT_EQ(ref.Values(), 4u);
  EXPECT_TRUE(std::isnan(ref.hz[1]) && std::isnan(ref.hz[3]) && std::isnan(ref.hz[6]));
  EXPECT_FLOAT_EQ(ref.hz[4], float(1e6 / 19990));
  EXPECT_FLOAT_EQ(ref.hz[7], 50.0f);
}

}  // namespace

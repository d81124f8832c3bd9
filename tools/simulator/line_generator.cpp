#include "tools/simulator/line_generator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace sim {

namespace {

constexpr double kReversion = 0.01;              // per line: about 70 lines to fall halfway back
constexpr double kStepHz = 0.0028;               // walk step; keeps the deviation near 0.02 Hz
constexpr double kJitterHz = 0.002;              // measurement noise of a single cycle
constexpr double kLimitHz = 0.3;                 // the wander never leaves 50 +- this
constexpr double kExcursionChance = 1.0 / 3600;  // about once an hour at one line a second
constexpr double kExcursionMinHz = 0.08;
constexpr double kExcursionMaxHz = 0.2;
constexpr int kExcursionMinLines = 60;
constexpr int kExcursionMaxLines = 300;
constexpr double kJumpMinHz = 1.1;  // clear of 1 Hz even after rounding to microseconds
constexpr double kJumpMaxHz = 2.0;
constexpr double kTwoPi = 6.283185307179586;
// No x: "0x..." could pass as a hexadecimal number.
constexpr char kLetters[] = "abcdefghijklmnopqrstuvwyzABCDEFGHIJKLMNOPQRSTUVWYZ";

}  // namespace

std::string FormatPeriod(int period_us) {
  char text[8];
  std::snprintf(text, sizeof text, "%05d", std::clamp(period_us, 0, 99999));
  return text;
}

int PeriodForFrequency(double hz) {
  return static_cast<int>(std::lround(1e6 / hz));
}

double Random::Uniform() {
  return static_cast<double>(engine_() >> 11) * 0x1.0p-53;
}

double Random::Uniform(double lo, double hi) {
  return lo + (hi - lo) * Uniform();
}

int Random::Below(int n) {
  return std::min(static_cast<int>(Uniform() * n), n - 1);  // guard against rounding up to n
}

double Random::Normal() {
  // Box-Muller; 1 - Uniform() lies in (0, 1], so the logarithm is finite.
  const double radius = std::sqrt(-2.0 * std::log(1.0 - Uniform()));
  return radius * std::cos(kTwoPi * Uniform());
}

void FrequencyWander::UpdateExcursion(Random& random) {
  if (excursion_left_ > 0) {
    if (--excursion_left_ == 0) target_ = 0;
    return;
  }
  if (random.Uniform() >= kExcursionChance) return;
  const double size = random.Uniform(kExcursionMinHz, kExcursionMaxHz);
  target_ = random.Below(2) == 0 ? size : -size;
  excursion_left_ = kExcursionMinLines + random.Below(kExcursionMaxLines - kExcursionMinLines);
}

double FrequencyWander::Next(Random& random) {
  UpdateExcursion(random);
  deviation_ += kReversion * (target_ - deviation_) + kStepHz * random.Normal();
  deviation_ = std::clamp(deviation_, -kLimitHz, kLimitHz);
  const double measured = deviation_ + kJitterHz * random.Normal();
  return kNominalHz + std::clamp(measured, -kLimitHz, kLimitHz);
}

LineGenerator::LineGenerator(uint64_t seed, double bad_probability)
    : random_(seed), bad_probability_(bad_probability) {}

SimLine LineGenerator::Next() {
  // The grid goes on while the device garbles a line, so the wander steps every line.
  const double hz = wander_.Next(random_);
  const int period = PeriodForFrequency(hz);
  if (bad_probability_ > 0 && random_.Uniform() < bad_probability_) return Bad(period);
  last_decodable_hz_ = 1e6 / period;
  return {FormatPeriod(period), LineKind::kGood};
}

SimLine LineGenerator::Bad(int period_us) {
  const std::string good = FormatPeriod(period_us);
  switch (random_.Below(kBadKinds)) {
    case 0:
      return {WrongLength(good), LineKind::kWrongLength};
    case 1:
      return {NonDigit(good), LineKind::kNonDigit};
    case 2:
      return {"", LineKind::kEmpty};
    case 3:
      return {"00000", LineKind::kZeroPeriod};
    default:
      return {Jump(), LineKind::kJump};
  }
}

std::string LineGenerator::WrongLength(const std::string& good) {
  if (random_.Below(2) == 0) return good.substr(0, 1 + random_.Below(4));  // 1 to 4 digits
  std::string longer = good;
  const int extra = 1 + random_.Below(4);  // 6 to 9 digits
  for (int i = 0; i < extra; ++i) longer += static_cast<char>('0' + random_.Below(10));
  return longer;
}

std::string LineGenerator::NonDigit(std::string good) {
  good[random_.Below(5)] = kLetters[random_.Below(sizeof kLetters - 1)];
  return good;
}

std::string LineGenerator::Jump() {
  // Jump back towards 50 Hz from a high value and away from it otherwise, so that a run
  // of jumps stays within a few Hz instead of walking off.
  const double size = random_.Uniform(kJumpMinHz, kJumpMaxHz);
  const double hz =
      last_decodable_hz_ > kNominalHz ? last_decodable_hz_ - size : last_decodable_hz_ + size;
  const int period = PeriodForFrequency(hz);
  last_decodable_hz_ = 1e6 / period;
  return FormatPeriod(period);
}

}  // namespace sim

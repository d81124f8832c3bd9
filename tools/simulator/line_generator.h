// The simulated measuring device's output: one period line per mains cycle, the period
// in microseconds as five zero-padded digits, with the grid frequency wandering slowly
// around 50 Hz and, on request, faulty lines mixed in.
#pragma once

#include <cstdint>
#include <random>
#include <string>

namespace sim {

enum class LineKind {
  kGood,         // five digits, a plausible period
  kWrongLength,  // digits, but not five of them
  kNonDigit,     // five characters, one of them a letter (12a45)
  kEmpty,        // nothing between two line ends
  kZeroPeriod,   // 00000
  kJump,         // five digits, more than 1 Hz away from the line before
};

struct SimLine {
  std::string text;  // without the line end
  LineKind kind = LineKind::kGood;
};

inline constexpr double kNominalHz = 50.0;
inline constexpr int kBadKinds = 5;

// Five digits, zero-padded; values outside 0..99999 are clamped to that range.
std::string FormatPeriod(int period_us);
// The period of one cycle at the given frequency, rounded to whole microseconds.
int PeriodForFrequency(double hz);

// Uniform and normal variates from a fixed-algorithm engine, so a seed gives the same
// numbers with every standard library (the std distributions are not portable).
class Random {
 public:
  explicit Random(uint64_t seed) : engine_(seed) {}
  double Uniform();                      // [0, 1)
  double Uniform(double lo, double hi);  // [lo, hi)
  int Below(int n);                      // 0 .. n-1
  double Normal();                       // mean 0, deviation 1

 private:
  std::mt19937_64 engine_;
};

// Mean-reverting random walk of the deviation from 50 Hz, one step per line, with now
// and then an excursion towards a target of up to 0.2 Hz for a few minutes.
class FrequencyWander {
 public:
  double Next(Random& random);  // Hz

 private:
  void UpdateExcursion(Random& random);

  double deviation_ = 0;
  double target_ = 0;
  int excursion_left_ = 0;
};

class LineGenerator {
 public:
  // bad_probability: chance that a line is replaced by a faulty one (0 .. 1).
  LineGenerator(uint64_t seed, double bad_probability);
  SimLine Next();

 private:
  SimLine Bad(int period_us);
  std::string WrongLength(const std::string& good);
  std::string NonDigit(std::string good);
  std::string Jump();

  Random random_;
  FrequencyWander wander_;
  double bad_probability_;
  double last_decodable_hz_ = kNominalHz;  // frequency of the last line that holds a number
};

}  // namespace sim

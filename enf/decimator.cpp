/*
 * Low-pass filters incoming samples and keeps one in factor_, carrying state between calls so that
 * the sizes of the turns do not change the output. The constructor scales the taps to pass a
 * constant unchanged; Push computes the outputs whose whole window has arrived and drops input
 * that later windows no longer need.
 */
#include "enf/decimator.h"

#include <algorithm>
#include <cmath>

namespace enf {

namespace {

constexpr double kOutRate = 1000;
constexpr double kCutoffHz = 400;      // half amplitude; the bands end at 244 Hz
constexpr double kTransitionHz = 300;  // 250 .. 550 Hz: Blackman's -74 dB reached by 550
constexpr double kPi = 3.14159265358979323846;

}  // namespace

Decimator::Decimator(double rate)
    : rate_(rate), factor_(std::max<size_t>(1, size_t(rate / kOutRate))) {
  // At 48000 Hz this gives 440, hence 881 taps, with factor_ 48.
  half_ = size_t(std::ceil(5.5 * rate / kTransitionHz / 2));
  const size_t n = 2 * half_ + 1;
  taps_.resize(n);
  double sum = 0;
  for (size_t i = 0; i < n; ++i) {
    const double t = double(i) - double(half_);
    const double sinc =
        t == 0 ? 1 : std::sin(2 * kPi * kCutoffHz / rate * t) / (kPi * t) / (2 * kCutoffHz / rate);
    const double x = 2 * kPi * double(i) / double(n - 1);
    const double blackman = 0.42 - 0.5 * std::cos(x) + 0.08 * std::cos(2 * x);
    taps_[i] = sinc * blackman;
    sum += taps_[i];
  }
  for (double& t : taps_) t /= sum;
  // The half_ zeros stand before sample 0, so that output 0 can centre its window there.
  base_ = -int64_t(half_);
  in_.assign(half_, 0.0f);
}

void Decimator::Push(const float* samples, size_t count) {
  in_.insert(in_.end(), samples, samples + count);
  const int64_t end = base_ + int64_t(in_.size());
  const int64_t d = int64_t(factor_);
  for (; next_ * d + int64_t(half_) < end; ++next_) {
    const float* x = in_.data() + (next_ * d - int64_t(half_) - base_);
    double sum = 0;
    for (size_t i = 0; i < taps_.size(); ++i) sum += taps_[i] * double(x[i]);
    out_.push_back(float(sum));
  }
  // The first sample of the next output's window; the rest must stay for the next call.
  const int64_t keep = next_ * d - int64_t(half_);
  if (keep > base_) {
    in_.erase(in_.begin(), in_.begin() + (keep - base_));
    base_ = keep;
  }
}

}  // namespace enf

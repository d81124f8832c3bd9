// The recording brought down to about 1000 samples a second, which still holds the fourth
// harmonic of 60 Hz: a low-pass (windowed sinc) keeps what lies above 550 Hz out of the
// hum's bands before every D-th sample is kept. Fed in turns of any size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace enf {

class Decimator {
 public:
  explicit Decimator(double rate);
  double OutRate() const { return rate_ / double(factor_); }
  // Output j is the filtered signal at input sample j x D; the input before the first
  // sample counts as silence.
  void Push(const float* samples, size_t count);
  std::vector<float>& Out() { return out_; }

 private:
  double rate_;
  size_t factor_;
  size_t half_;               // taps on either side of the centre
  std::vector<double> taps_;  // 2 half + 1, summing to 1
  std::vector<float> in_;     // input from sample base_ on
  int64_t base_;
  int64_t next_ = 0;  // the next output
  std::vector<float> out_;
};

}  // namespace enf

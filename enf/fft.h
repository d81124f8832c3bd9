// The transform of real values of one length and back, for one thread at a time (each
// thread its own object); the backend is chosen in CMake.
#pragma once

#include <complex>
#include <cstddef>
#include <memory>

namespace enf {

class RealFft {
 public:
  explicit RealFft(size_t size);
  ~RealFft();
  RealFft(const RealFft&) = delete;
  RealFft& operator=(const RealFft&) = delete;

  size_t Size() const { return size_; }
  size_t Bins() const { return size_ / 2 + 1; }
  // Size() values to Bins() coefficients.
  void Forward(const double* in, std::complex<double>* out);
  // Bins() coefficients to Size() values, not divided by Size().
  void Inverse(const std::complex<double>* in, double* out);

 private:
  struct Plans;
  size_t size_;
  std::unique_ptr<Plans> plans_;
};

}  // namespace enf

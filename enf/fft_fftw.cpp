// RealFft over FFTW 3. Its planner is not thread-safe, so plans are made under one lock;
// running a plan on its own arrays is.
#include <fftw3.h>

#include <cstring>
#include <mutex>
#include <new>

#include "enf/fft.h"

namespace enf {

namespace {
std::mutex planner;
}

struct RealFft::Plans {
  double* real = nullptr;
  fftw_complex* bins = nullptr;
  fftw_plan forward = nullptr, inverse = nullptr;
  ~Plans() {
    std::lock_guard<std::mutex> lock(planner);
    if (forward) fftw_destroy_plan(forward);
    if (inverse) fftw_destroy_plan(inverse);
    fftw_free(real);
    fftw_free(bins);
  }
};

RealFft::RealFft(size_t size) : size_(size), plans_(std::make_unique<Plans>()) {
  plans_->real = fftw_alloc_real(size);
  plans_->bins = fftw_alloc_complex(size / 2 + 1);
  if (!plans_->real || !plans_->bins) throw std::bad_alloc();
  // FFTW_ESTIMATE: the same plan on every run, without timing the machine first.
  std::lock_guard<std::mutex> lock(planner);
  const int n = int(size);
  plans_->forward = fftw_plan_dft_r2c_1d(n, plans_->real, plans_->bins, FFTW_ESTIMATE);
  plans_->inverse = fftw_plan_dft_c2r_1d(n, plans_->bins, plans_->real, FFTW_ESTIMATE);
}

RealFft::~RealFft() = default;

void RealFft::Forward(const double* in, std::complex<double>* out) {
  std::memcpy(plans_->real, in, size_ * sizeof(double));
  fftw_execute(plans_->forward);
  std::memcpy(static_cast<void*>(out), plans_->bins, Bins() * sizeof(fftw_complex));
}

void RealFft::Inverse(const std::complex<double>* in, double* out) {
  std::memcpy(plans_->bins, static_cast<const void*>(in), Bins() * sizeof(fftw_complex));
  fftw_execute(plans_->inverse);  // overwrites its input: it works on its own copy
  std::memcpy(out, plans_->real, size_ * sizeof(double));
}

}  // namespace enf

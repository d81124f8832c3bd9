/*
 * Estimates the mains hum's frequency for each second of a recording. TraceOfSound drains the
 * source through the decimator and hands the result to TraceOfSignal, which holds down loud
 * stretches, then takes a spectrum around each second's middle and searches it for a peak per
 * harmonic. Threads share the seconds, each with its own spectrum buffers and its own entries of
 * the peak table. The harmonic is chosen only after they have all finished, since the choice rests
 * on medians over the whole recording.
 */
#include "enf/trace.h"

#include <array>
#include <cmath>
#include <complex>

#include "enf/decimator.h"
#include "enf/fft.h"

namespace enf {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr size_t kPadding = 4;  // the transform is at least this many times the window

struct Peak {
  double hz = 0, qualityDb = 0;
  bool usable = false;
};
using Peaks = std::array<Peak, kHarmonics>;

size_t PowerOfTwoFrom(size_t n) {
  size_t p = 1;
  while (p < n) p *= 2;
  return p;
}

// The power spectrum of one Hann-windowed stretch, zero-padded.
class WindowSpectrum {
 public:
  WindowSpectrum(size_t window, size_t size)
      : fft_(size), in_(size, 0.0), bins_(fft_.Bins()), power_(fft_.Bins()), hann_(window) {
    // The half-sample offset makes the Hann window symmetric about the middle of the stretch.
    for (size_t n = 0; n < window; ++n)
      hann_[n] = 0.5 - 0.5 * std::cos(2 * kPi * (double(n) + 0.5) / double(window));
  }
  // The result refers to a buffer that the next call overwrites, so one spectrum must not be
  // shared between threads.
  const std::vector<double>& Of(const float* x) {
    // Only the window's part is written here; the zeros behind it are the padding set up by the
    // constructor.
    for (size_t n = 0; n < hann_.size(); ++n) in_[n] = hann_[n] * double(x[n]);
    fft_.Forward(in_.data(), bins_.data());
    for (size_t k = 0; k < bins_.size(); ++k) power_[k] = std::norm(bins_[k]);
    return power_;
  }

 private:
  RealFft fft_;
  std::vector<double> in_;
  std::vector<std::complex<double>> bins_;
  std::vector<double> power_;
  std::vector<double> hann_;
};

struct Band {
  size_t lo = 0, hi = 0;  // bins, both searched
};

// The highest bin strictly inside the band, refined; its power over the mean of the
// band's bins beyond the window's main lobe.
Peak PeakIn(const std::vector<double>& power, const Band& band, size_t lobe, double binHz,
            int harmonic, double minQualityDb) {
  size_t k = band.lo;
  for (size_t i = band.lo; i <= band.hi; ++i)
    if (power[i] > power[k]) k = i;
  double rest = 0;
  size_t count = 0;
  for (size_t i = band.lo; i <= band.hi; ++i)
    if (i + lobe < k || i > k + lobe) {
      rest += power[i];
      ++count;
    }
  Peak p;
  // Without bins to compare with, or without power, the peak keeps hz 0, which MedianQuality
  // leaves out.
  if (count == 0 || power[k] <= 0) return p;
  p.qualityDb = rest > 0 ? 10 * std::log10(power[k] / (rest / double(count))) : 300;
  // The neighbours may lie just outside the band, so lo must be at least 1 and hi + 1 a valid bin.
  // The tiny addend keeps the logarithm of a zero finite.
  const double a = std::log(power[k - 1] + 1e-300), b = std::log(power[k]),
               c = std::log(power[k + 1] + 1e-300);
  const double curve = a - 2 * b + c;
  // The vertex of the parabola: logarithms 1, 3 and 2 give a curve of -3 and a shift of +0.17
  // bins, toward the higher neighbour. Without a downward curve the bin itself stands.
  const double shift = curve < 0 ? 0.5 * (a - c) / curve : 0;
  p.hz = (double(k) + shift) * binHz / harmonic;
  // A maximum on the band's edge may be the slope of something outside it, so it does not count as
  // usable.
  p.usable = k > band.lo && k < band.hi && p.qualityDb >= minQualityDb;
  return p;
}

double MedianQuality(const std::vector<Peaks>& peaks, int h) {
  std::vector<double> q;
  for (const Peaks& p : peaks)
    if (p[size_t(h - 1)].hz > 0) q.push_back(p[size_t(h - 1)].qualityDb);
  // A harmonic without a single peak ranks below those that have one.
  if (q.empty()) return -1e300;
  std::nth_element(q.begin(), q.begin() + ptrdiff_t(q.size() / 2), q.end());
  return q[q.size() / 2];
}

// Each sample weighed by the inverse of the power around it (blocks of kBlockSeconds):
// under noise that comes and goes, such as speech, the quiet moments carry the hum and the
// loud ones are held down. Under steady noise the weights are all alike.
constexpr double kBlockSeconds = 0.05;

std::vector<float> Weighed(const std::vector<float>& samples, double rate) {
  const size_t block = std::max<size_t>(1, size_t(kBlockSeconds * rate));
  const size_t blocks = (samples.size() + block - 1) / block;
  std::vector<double> power(blocks, 0.0);
  for (size_t i = 0; i < samples.size(); ++i) power[i / block] += double(samples[i]) * samples[i];
  for (size_t b = 0; b < blocks; ++b)
    power[b] /= double(std::min(block, samples.size() - b * block));
  std::vector<double> sorted(power);
  std::nth_element(sorted.begin(), sorted.begin() + ptrdiff_t(blocks / 2), sorted.end());
  const double median = blocks ? sorted[blocks / 2] : 0;
  const double floor = median > 0 ? 0.01 * median : 1e-30;
  std::vector<float> out(samples.size());
  for (size_t i = 0; i < samples.size(); ++i) {
    const size_t b = i / block;
    const double around =
        (power[b] + power[b > 0 ? b - 1 : b] + power[b + 1 < blocks ? b + 1 : b]) / 3;
    // A stretch at the median power keeps its level; one at ten times the median is scaled by 1.01
    // / 10.01, about 0.1. With a median above 0, the floor limits the gain in silence to 101.
    out[i] = float(double(samples[i]) * (median + floor) / (around + floor));
  }
  return out;
}

}  // namespace

size_t Trace::Usable() const {
  return size_t(
      std::count_if(points.begin(), points.end(), [](const TracePoint& p) { return p.usable; }));
}

Trace TraceOfSignal(const std::vector<float>& samples, double rate, const TraceSettings& s,
                    size_t seconds) {
  const size_t window = size_t(std::lround(s.windowSeconds * rate));
  const size_t size = PowerOfTwoFrom(kPadding * window);
  const double binHz = rate / double(size);
  // Half the width of the Hann main lobe, 2 * size / window bins rounded up, and one more: at a
  // size of four windows, 9 bins.
  const size_t lobe = (2 * size + window - 1) / window + 1;
  std::array<Band, kHarmonics> bands;
  for (int h = 1; h <= kHarmonics; ++h) {
    bands[size_t(h - 1)].lo = size_t(std::ceil(h * (s.nominal - kBandHz) / binHz));
    bands[size_t(h - 1)].hi = size_t(std::floor(h * (s.nominal + kBandHz) / binHz));
  }
  const std::vector<float> weighed = Weighed(samples, rate);
  std::vector<Peaks> peaks(seconds);
  InSlices(seconds, s.threads, [&](size_t from, size_t to) {
    WindowSpectrum spectrum(window, size);
    for (size_t i = from; i < to; ++i) {
      const double centre = (double(i) + 0.5) * rate;
      const long long start = std::llround(centre - double(window) / 2);
      // With a 16 s window, seconds 0 to 7 have no full window around their middle and keep hz 0.
      if (start < 0 || size_t(start) + window > samples.size()) continue;
      const std::vector<double>& power = spectrum.Of(weighed.data() + start);
      for (int h = 1; h <= kHarmonics; ++h)
        if (s.harmonic == 0 || s.harmonic == h)
          peaks[i][size_t(h - 1)] =
              PeakIn(power, bands[size_t(h - 1)], lobe, binHz, h, s.minQualityDb);
    }
  });
  Trace trace;
  trace.harmonic = s.harmonic;
  if (s.harmonic == 0) {
    trace.harmonic = 1;
    // Strictly greater, so a tie keeps the lower harmonic.
    for (int h = 2; h <= kHarmonics; ++h)
      if (MedianQuality(peaks, h) > MedianQuality(peaks, trace.harmonic)) trace.harmonic = h;
  }
  trace.points.resize(seconds);
  for (size_t i = 0; i < seconds; ++i) {
    const Peak& p = peaks[i][size_t(trace.harmonic - 1)];
    trace.points[i] = TracePoint{p.hz, p.qualityDb, p.usable};
  }
  return trace;
}

Trace TraceOfSound(SoundSource& sound, const TraceSettings& settings) {
  Decimator decimator(sound.Rate());
  std::vector<float> turn(size_t(1) << 16);
  uint64_t frames = 0;
  for (size_t n; (n = sound.Read(turn.data(), turn.size())) > 0; frames += n)
    decimator.Push(turn.data(), n);
  // Counted in the source's frames and rounded down: a last partial second gets no point.
  const size_t seconds = size_t(double(frames) / sound.Rate());
  return TraceOfSignal(decimator.Out(), decimator.OutRate(), settings, seconds);
}

}  // namespace enf

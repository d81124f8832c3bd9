// The hum's frequency second by second: for each second of the recording, a Hann window
// of some seconds centred on its middle, zero-padded and transformed; the highest bin in
// the band of a harmonic of the nominal frequency, refined between the bins by a parabola
// through the logarithms of its power and its neighbours', divided by the harmonic.
#pragma once

#include <cstddef>
#include <vector>

#include "enf/sound.h"

namespace enf {

struct TraceSettings {
  int nominal = 50;           // Hz: 50 or 60
  int harmonic = 0;           // 1 .. kHarmonics; 0: the one with the clearest peak
  double windowSeconds = 16;  // longer is steadier, shorter follows faster changes
  double minQualityDb = 9;    // below this a second counts as missing
  int threads = 1;
};

inline constexpr int kHarmonics = 4;
// The band searched: the nominal frequency +- this, times the harmonic.
inline constexpr double kBandHz = 1.0;

struct TracePoint {
  double hz = 0;         // the fundamental; 0 where no window fits
  double qualityDb = 0;  // the peak's power over the mean power of the rest of its band
  bool usable = false;   // a peak within the band, at least minQualityDb
};

struct Trace {
  int harmonic = 1;
  std::vector<TracePoint> points;  // point i: the clip's seconds i .. i + 1
  size_t Usable() const;
};

// `seconds` of the recording, brought down (Decimator) to `samples` at `rate` a second.
Trace TraceOfSignal(const std::vector<float>& samples, double rate, const TraceSettings& settings,
                    size_t seconds);

// Reads the whole source and traces it.
Trace TraceOfSound(SoundSource& sound, const TraceSettings& settings);

// Runs work(from, to) on `threads` threads over [0, count) in about equal slices.
template <class Work>
void InSlices(size_t count, int threads, Work work);

}  // namespace enf

#include <algorithm>
#include <thread>

namespace enf {

template <class Work>
void InSlices(size_t count, int threads, Work work) {
  const size_t n = std::max<size_t>(1, std::min<size_t>(size_t(std::max(threads, 1)), count));
  std::vector<std::thread> running;
  for (size_t t = 1; t < n; ++t)
    running.emplace_back([&work, t, n, count] { work(count * t / n, count * (t + 1) / n); });
  work(0, count / n);
  for (std::thread& r : running) r.join();
}

}  // namespace enf

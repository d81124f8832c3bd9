// Synthetic recordings for the tests: a mains hum whose frequency follows given values
// second by second, buried in noise, written with libsndfile. They are synthetic: a real
// recording adds the room's reverberation, hum picked up from several sources at once
// (with their own phases and harmonics), and lossy compression; none of it is here.
#pragma once

#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace humtest {

struct Hum {
  int rate = 8000;
  double clockError = 0.0005;  // the recorder's clock runs this much slow: 0.05 %
  double underNoiseDb = 25;    // the hum's power this far below the noise's
  bool speech = false;         // noise shaped like speech instead of white
  double second = 2.0;         // the second harmonic's amplitude over the first's
  int channels = 1;
  int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  uint32_t seed = 1;
};

// Noise with a speech-like long-term spectrum: white noise through a resonance near
// 500 Hz (two poles) and a first-order high-pass at 100 Hz, its loudness following
// syllables (about 4 a second) and pauses.
class SpeechNoise {
 public:
  SpeechNoise(int rate, std::mt19937& random) : rate_(rate), random_(random) {
    const double w = 2 * 3.14159265358979 * 500 / rate,
                 r = std::exp(-2 * 3.14159265358979 * 400 / rate);
    a1_ = 2 * r * std::cos(w);
    a2_ = -r * r;
    hp_ = std::exp(-2 * 3.14159265358979 * 100 / rate);
  }
  double Next(double t) {
    const double x = normal_(random_);
    const double y = x + a1_ * y1_ + a2_ * y2_;
    y2_ = y1_;
    y1_ = y;
    const double h = y - prev_ + hp_ * high_;  // high-pass
    prev_ = y;
    high_ = h;
    const double syllable = std::fabs(std::sin(2 * 3.14159265358979 * 2.1 * t)) *
                            (std::sin(2 * 3.14159265358979 * 0.13 * t) > -0.6 ? 1 : 0.1);
    return h * (0.15 + syllable);
  }

 private:
  int rate_;
  std::mt19937& random_;
  std::normal_distribution<double> normal_;
  double a1_, a2_, hp_, y1_ = 0, y2_ = 0, prev_ = 0, high_ = 0;
};

// The samples of a recording of the hum: at the recorder's second k (its own clock,
// clockError slow) the hum's fundamental is hz[t], t the true second then, the phase
// carried on from second to second; harmonics 1, 2 (stronger, as picked up acoustically)
// and a weak third.
inline std::vector<float> HumSamples(const std::vector<double>& hz, const Hum& h) {
  std::mt19937 random(h.seed);
  std::normal_distribution<double> white;
  SpeechNoise speech(h.rate, random);
  const size_t frames = size_t(double(hz.size()) * h.rate / (1 + h.clockError)) - h.rate;
  std::vector<double> noise(frames), hum(frames);
  double phase = 0, humPower = 0, noisePower = 0;
  for (size_t n = 0; n < frames; ++n) {
    const double t = double(n) / h.rate * (1 + h.clockError);  // true time
    const double f = hz[std::min(hz.size() - 1, size_t(t))];
    phase += 2 * 3.14159265358979 * f * (1 + h.clockError) / h.rate;
    if (phase > 1e6) phase = std::fmod(phase, 2 * 3.14159265358979);
    hum[n] =
        std::sin(phase) + h.second * std::sin(2 * phase + 0.7) + 0.3 * std::sin(3 * phase + 2.1);
    noise[n] = h.speech ? speech.Next(t) : white(random);
    humPower += hum[n] * hum[n];
    noisePower += noise[n] * noise[n];
  }
  // Scaled so that hum plus noise peaks well below full scale.
  const double gain = std::sqrt(humPower / noisePower * std::pow(10, h.underNoiseDb / 10));
  std::vector<float> out(frames);
  double peak = 0;
  for (size_t n = 0; n < frames; ++n) {
    out[n] = float(hum[n] + gain * noise[n]);
    peak = std::max(peak, double(std::fabs(out[n])));
  }
  for (float& v : out) v = float(v * 0.5 / peak);
  return out;
}

// The recording as a sound file; each channel the same mix at its own level.
inline void WriteRecording(const std::string& file, const std::vector<float>& mono, const Hum& h) {
  SF_INFO info{};
  info.samplerate = h.rate;
  info.channels = h.channels;
  info.format = h.format;
  SNDFILE* f = sf_open(file.c_str(), SFM_WRITE, &info);
  if (!f) throw std::runtime_error(file + ": " + sf_strerror(nullptr));
  std::vector<float> frames(mono.size() * size_t(h.channels));
  for (size_t n = 0; n < mono.size(); ++n)
    for (int c = 0; c < h.channels; ++c)
      frames[n * size_t(h.channels) + size_t(c)] = mono[n] * (1 - 0.3f * float(c));
  // In turns: the Vorbis encoder takes a turn's frames on the stack.
  constexpr size_t kTurn = 4096;
  for (size_t n = 0; n < mono.size(); n += kTurn)
    sf_writef_float(f, frames.data() + n * size_t(h.channels),
                    sf_count_t(std::min(kTurn, mono.size() - n)));
  sf_close(f);
}

// Frequencies that wander slowly, as a grid's do over minutes: a mean-reverting walk with
// a time constant of `minutes`, about 25 mHz from 50 Hz, and small steps per second.
inline std::vector<double> SlowWander(size_t seconds, double minutes, uint32_t seed) {
  std::mt19937 random(seed);
  std::normal_distribution<double> normal;
  const double tau = minutes * 60, keep = std::exp(-1 / tau);
  const double step = 0.025 * std::sqrt(1 - keep * keep);
  std::vector<double> hz(seconds);
  double d = 0.025 * normal(random);
  for (size_t i = 0; i < seconds; ++i) {
    d = keep * d + step * normal(random);
    hz[i] = 50 + d;
  }
  return hz;
}

// A log as the recorder writes it: the header, then each frequency as its period in
// whole microseconds (0: a line that leaves its second without a value).
inline void WriteLog(const std::string& file, const std::string& header,
                     const std::vector<double>& hz) {
  std::ofstream out(file, std::ios::binary);
  out << header << "\r\n";
  char line[16];
  for (double f : hz) {
    std::snprintf(line, sizeof line, "%05ld\r\n", f > 0 ? std::lround(1e6 / f) : 0L);
    out << line;
  }
}

// The frequencies of a log's lines as the program decodes them (0 for a line without a
// value), the header skipped.
inline std::vector<double> LogFrequencies(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::string line;
  std::getline(in, line);
  std::vector<double> hz;
  while (std::getline(in, line)) {
    const long period = std::strtol(line.c_str(), nullptr, 10);
    hz.push_back(period > 0 ? 1e6 / double(period) : 0);
  }
  return hz;
}

}  // namespace humtest

// A sound recording as the trace reads it: its channels mixed into one, read in turns.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace enf {

class SoundSource {
 public:
  virtual ~SoundSource() = default;
  virtual double Rate() const = 0;  // frames a second
  // Up to `frames` frames, each the mean of its channels; 0 at the end.
  virtual size_t Read(float* mono, size_t frames) = 0;
};

inline constexpr double kLowestRate = 8000;

// A sound file (WAV, FLAC, Ogg and what else libsndfile reads). Raises plat::Exception
// with the library's reason when it cannot be read, or when its rate is below kLowestRate.
std::unique_ptr<SoundSource> OpenSoundFile(const std::string& file);

}  // namespace enf

// SoundSource over libsndfile.
#include <sndfile.h>

#include <vector>

#include "enf/sound.h"
#include "platform/errors.h"

namespace enf {

namespace {

// Owns the open SNDFILE and closes it in the destructor; the buffer for interleaved samples is
// kept between reads.
class SndFileSource : public SoundSource {
 public:
  SndFileSource(SNDFILE* file, const SF_INFO& info) : file_(file), info_(info) {}
  ~SndFileSource() override { sf_close(file_); }
  double Rate() const override { return info_.samplerate; }
  size_t Read(float* mono, size_t frames) override {
    const size_t channels = size_t(info_.channels);
    // libsndfile delivers the channels interleaved, so the buffer needs frames times channels:
    // 1000 stereo frames take 2000 floats.
    frames_.resize(frames * channels);
    const sf_count_t got = sf_readf_float(file_, frames_.data(), sf_count_t(frames));
    if (got < 0) return 0;
    for (size_t f = 0; f < size_t(got); ++f) {
      double sum = 0;
      for (size_t c = 0; c < channels; ++c) sum += frames_[f * channels + c];
      mono[f] = float(sum / double(channels));
    }
    return size_t(got);
  }

 private:
  SNDFILE* file_;
  SF_INFO info_;
  std::vector<float> frames_;
};

}  // namespace

std::unique_ptr<SoundSource> OpenSoundFile(const std::string& file) {
  SF_INFO info{};
  SNDFILE* f = sf_open(file.c_str(), SFM_READ, &info);
  // Without a handle, libsndfile gives the reason of the last failed open.
  if (!f) throw plat::Exception(sf_strerror(nullptr));
  if (info.channels < 1 || info.samplerate < kLowestRate) {
    // No source owns the handle yet, so it must be closed before the throw.
    sf_close(f);
    throw plat::Exception("a sample rate of " + std::to_string(info.samplerate) +
                          " Hz is below the 8000 Hz the hum needs");
  }
  return std::make_unique<SndFileSource>(f, info);
}

}  // namespace enf

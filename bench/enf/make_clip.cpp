// A synthetic recording for bench_enf.sh: the hum of a log's values from a second on, as
// the tests make them (tests/enf/hum.h).
//   make_clip LOG FROM SECONDS RATE OUT.wav
#include <cstdio>
#include <cstdlib>

#include "tests/enf/hum.h"

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: make_clip LOG FROM SECONDS RATE OUT.wav\n");
    return 2;
  }
  const std::vector<double> hz = humtest::LogFrequencies(argv[1]);
  const size_t from = std::strtoul(argv[2], nullptr, 10),
               seconds = std::strtoul(argv[3], nullptr, 10);
  if (from + seconds + 2 > hz.size()) {
    std::fprintf(stderr, "make_clip: the log is too short\n");
    return 1;
  }
  humtest::Hum hum;
  hum.rate = std::atoi(argv[4]);
  const std::vector<double> part(hz.begin() + ptrdiff_t(from),
                                 hz.begin() + ptrdiff_t(from + seconds + 2));
  humtest::WriteRecording(argv[5], humtest::HumSamples(part, hum), hum);
  return 0;
}

// A chart over any frequency range a settings file can hold, then any lines decoded and
// plotted onto it as the replay does, one second apart. Only the run time's own errors
// may end a step, a frequency is a finite number, and no chart takes long to draw.
// A seed is a log's text followed by a few bytes that choose the chart.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>

#include "live/decode.h"
#include "live/recorderstate.h"
#include "platform/errors.h"
#include "platform/numtext.h"
#include "tests/fuzz/fuzzcheck.h"

namespace {

// The ordinary range, a wide one or any finite pair of doubles.
void ChooseRange(FuzzedDataProvider& in, RecorderState& s) {
  switch (in.ConsumeIntegralInRange(0, 2)) {
    case 0:
      s.YMin = 49.5, s.YMax = 50.5;
      break;
    case 1:
      s.YMin = in.ConsumeFloatingPointInRange(-1e6, 1e6);
      s.YMax = in.ConsumeFloatingPointInRange(-1e6, 1e6);
      break;
    default:
      s.YMin = in.ConsumeFloatingPoint<double>();
      s.YMax = in.ConsumeFloatingPoint<double>();
  }
  s.XMax = in.ConsumeIntegralInRange(1, 50);
  s.StartHour = in.ConsumeIntegralInRange(0, 23);
}

void Plot(RecorderState& s, const std::string& line) {
  try {
    const double f = PeriodToFrequency(line);
    FUZZ_CHECK(std::isfinite(f) && f != 0);
  } catch (const plat::Exception&) {
  }
  try {
    DecodeAndPlot(s, line, s.XValue);
  } catch (const plat::Exception&) {
  }
  s.XValue += 1.0 / 3600;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::SilenceDialogs();
  plat::SetDecimalSeparator('.');
  FuzzedDataProvider in(data, size);
  RecorderState s;
  ChooseRange(in, s);
  const int width = in.ConsumeIntegralInRange(0, 300), height = in.ConsumeIntegralInRange(0, 200);
  try {
    NewChart(s, width, height);
  } catch (const plat::Exception&) {  // an empty range: the chart stops at its first line
  }
  std::string line;
  for (char c : in.ConsumeRemainingBytesAsString()) {
    if (c == '\r' || c == '\n') {
      if (!line.empty()) Plot(s, line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) Plot(s, line);
  return 0;
}

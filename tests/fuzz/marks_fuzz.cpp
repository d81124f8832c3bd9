// Any bytes as the time marks of a log of a few hundred values: the marks used rise, at
// most one damage is reported, and the placed log keeps every value that no later one
// took the second of, within bounds its count and the marks' drift set.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "analysis/marks.h"
#include "live/timemarks.h"
#include "tests/fuzz/fuzzcheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const int64_t count = in.ConsumeIntegralInRange<int64_t>(0, 400);
  const bool firstLine = in.ConsumeBool();
  const std::string content = in.ConsumeRemainingBytesAsString();
  fuzz::Folder().Write("log.marks", (firstLine ? std::string(kMarksFormat) + "\n" : "") + content);
  const int64_t header = analysis::DaysFromCivil({2024, 3, 15}) * analysis::kSecondsPerDay;
  const analysis::LogMarks marks = analysis::ReadMarks(fuzz::Folder().File("log.txt"), header);
  FUZZ_CHECK(marks.reports.size() <= 1);
  for (size_t i = 0; i < marks.marks.size(); ++i) {
    FUZZ_CHECK(marks.marks[i].value >= 1);
    FUZZ_CHECK(i == 0 || marks.marks[i].value > marks.marks[i - 1].value);
  }

  analysis::LogValues log;
  log.start = header;
  for (int64_t i = 0; i < count; ++i) log.periods.push_back(int32_t(10000 + i));
  analysis::PlaceByMarks(log, marks.marks);
  FUZZ_CHECK(log.End() - log.start <= count + 2 * analysis::kMaxMarkDrift + 1);
  FUZZ_CHECK(marks.marks.empty() || log.millis.size() == log.periods.size());
  // Each value is where the placement puts it, unless a later value took that second.
  const analysis::Placement placement(header, marks.marks);
  std::vector<int64_t> seconds;
  for (int64_t i = 0; i < count; ++i) seconds.push_back(placement.Of(i).second);
  for (int64_t i = 0; i < count; ++i) {
    const bool taken =
        std::find(seconds.begin() + i + 1, seconds.end(), seconds[i]) != seconds.end();
    const int32_t there = log.periods[size_t(seconds[i] - log.start)];
    FUZZ_CHECK(taken ? there > 10000 + i : there == 10000 + i);
  }
  for (const auto& [from, to] : log.overlaps) FUZZ_CHECK(from >= log.start && to <= log.End());
  return 0;
}

// Any bytes as a log for analysis, placed so that they cross the reader's block end: the
// periods and reports are those that the text file's own lines give, one per
// five-character line (0 for one that is no period above 0), whatever way the reader
// takes a line.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <vector>

#include "analysis/logread.h"
#include "platform/numtext.h"
#include "platform/textfile.h"
#include "replay/logreplay.h"
#include "tests/fuzz/fuzzcheck.h"

namespace {

constexpr size_t kReaderBlock = 256 * 1024;

struct Expected {
  std::vector<int32_t> periods;
  size_t reports = 0;
};

// The log read line by line through the text file, as a replay reads it.
Expected ReadByLines(const std::string& path) {
  Expected e;
  plat::TextFile file;
  file.Assign(path);
  file.Reset();
  for (int lineNo = 1; !file.Eof(); ++lineNo) {
    const std::string line = plat::Trim(file.ReadLine());
    if (lineNo == 1 && IsHeaderLine(line)) continue;
    if (line.size() != 5) {
      ++e.reports;
      continue;
    }
    int32_t value = 0;
    const bool period = plat::TryStrToInt(line, value) && value > 0;
    e.periods.push_back(period ? value : 0);
    e.reports += !period;
  }
  file.Close();
  return e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const size_t before = in.ConsumeIntegralInRange<size_t>(0, 16);  // bytes before the block end
  const bool header = in.ConsumeBool();
  const std::string content = in.ConsumeRemainingBytesAsString();
  // A first line that fills the block up to `before` bytes before its end.
  std::string first = header ? "15.03.2024 14:03:27" : "20000";
  first += std::string(kReaderBlock - before - first.size() - 2, ' ') + "\r\n";
  fuzz::Folder().Write("log.txt", first + content);
  const std::string path = fuzz::Folder().File("log.txt");

  const analysis::LogValues log = analysis::ReadLogValues(path, 0);
  const Expected expected = ReadByLines(path);
  FUZZ_CHECK(log.periods == expected.periods);
  FUZZ_CHECK(log.reports.size() == expected.reports);
  return 0;
}

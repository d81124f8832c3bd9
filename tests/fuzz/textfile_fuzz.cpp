// Any bytes as a text file. Its lines read back as the file holds them: a line ends at
// CR (with an LF right after it), nothing is lost or added. Lines written through a
// buffer of any size read back as they were written.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <vector>

#include "platform/textfile.h"
#include "tests/fuzz/fuzzcheck.h"

namespace {

void ReadAsTheFileHoldsIt(const std::string& path, const std::string& content) {
  plat::TextFile file;
  file.Assign(path);
  file.Reset();
  size_t pos = 0;
  while (!file.Eof()) {
    const std::string line = file.ReadLine();
    FUZZ_CHECK(line.find('\r') == std::string::npos);
    FUZZ_CHECK(content.compare(pos, line.size(), line) == 0);
    pos += line.size();
    if (pos < content.size()) {
      FUZZ_CHECK(content[pos] == '\r');
      ++pos;
      if (pos < content.size() && content[pos] == '\n') ++pos;
    }
  }
  FUZZ_CHECK(pos == content.size());
  file.Close();
}

void WrittenLinesReadBack(const std::string& path, size_t bufferSize,
                          const std::vector<std::string>& lines) {
  plat::TextFile out(bufferSize);
  out.Assign(path);
  out.Rewrite();
  for (const auto& line : lines) out.WriteLine(line);
  out.Close();
  plat::TextFile in;
  in.Assign(path);
  in.Reset();
  for (const auto& line : lines) FUZZ_CHECK(in.ReadLine() == line);
  FUZZ_CHECK(in.Eof());
  in.Close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const size_t bufferSize = in.ConsumeIntegralInRange<size_t>(1, 300);
  const std::string content = in.ConsumeRemainingBytesAsString();
  const std::string path = fuzz::Folder().File("log.txt");
  fuzz::Folder().Write("log.txt", content);
  ReadAsTheFileHoldsIt(path, content);

  // The same bytes cut into lines at every CR, written again.
  std::vector<std::string> lines(1);
  for (char c : content) {
    if (c == '\r')
      lines.emplace_back();
    else
      lines.back() += c;
  }
  WrittenLinesReadBack(path, bufferSize, lines);
  return 0;
}

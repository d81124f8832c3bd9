#include "tools/cli/csvout.h"

#include <charconv>

namespace cli {

namespace {
constexpr size_t kBlock = 64 * 1024;
}

std::string ExactNumber(double value) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

void CsvSink::Start(const LogStart& start) {
  clock_.emplace(start);
  buffer_ += kCsvHeader;
}

void CsvSink::Value(int64_t index, int32_t period, double frequency) {
  char line[96];
  char* p = line;
  for (const char* t = clock_->At(index); *t; ++t) *p++ = *t;
  *p++ = ',';
  p = std::to_chars(p, line + sizeof line, period).ptr;
  *p++ = ',';
  p = std::to_chars(p, line + sizeof line - 1, frequency).ptr;
  *p++ = '\n';
  buffer_.append(line, p);
  if (buffer_.size() >= kBlock) Flush();
}

bool CsvSink::Flush() {
  const bool ok = std::fwrite(buffer_.data(), 1, buffer_.size(), out_) == buffer_.size();
  buffer_.clear();
  return ok && std::fflush(out_) == 0;
}

}  // namespace cli

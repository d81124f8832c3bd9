/*
 * Turns a log's values into CSV lines, gathered in a buffer that is written out once it reaches 64
 * KiB. Start must come before the first Value, because it creates the clock that Value reads.
 */
#include "tools/cli/csvout.h"

#include <algorithm>
#include <charconv>

namespace cli {

namespace {
constexpr size_t kBlock = 64 * 1024;
constexpr size_t kTimeLength = 19;  // 2024-03-15T14:03:27
}  // namespace

std::string ExactNumber(double value) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

// The frequency of a period is always the same: its text is kept, direct-mapped.
char* CsvSink::FrequencyText(int32_t period, double frequency, char* at) {
  // Periods 1500 and 2524 share slot 476, so the later replaces the earlier. The unsigned cast
  // keeps a negative period's index in range.
  Slot& slot = slots_[uint32_t(period) % kSlots];
  if (slot.length == 0 || slot.period != period) {
    slot.period = period;
    slot.length =
        uint8_t(std::to_chars(slot.text, slot.text + sizeof slot.text, frequency).ptr - slot.text);
  }
  return std::copy_n(slot.text, slot.length, at);
}

void CsvSink::Start(const LogStart& start) {
  clock_.emplace(start);
  buffer_ += kCsvHeader;
}

void CsvSink::Value(int64_t index, int32_t period, double frequency) {
  // The longest line takes 19 + 11 + 24 characters, two commas and a line end: 57.
  char line[96];
  char* p = line;
  p = std::copy_n(clock_->At(index), kTimeLength, p);
  *p++ = ',';
  p = std::to_chars(p, line + sizeof line, period).ptr;
  *p++ = ',';
  p = FrequencyText(period, frequency, p);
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

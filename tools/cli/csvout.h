// A log's values as CSV: the time of each value (one second apart from the start, as a
// replay takes them), its period in microseconds and its frequency in Hz.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "tools/cli/logvalues.h"

namespace cli {

inline constexpr const char* kCsvHeader = "time,period_us,frequency_hz\n";

// Writes the header at the start and a line per value to `out`, in blocks.
class CsvSink : public LogSink {
 public:
  explicit CsvSink(std::FILE* out) : out_(out) {}
  ~CsvSink() override { Flush(); }
  void Start(const LogStart& start) override;
  void Value(int64_t index, int32_t period, double frequency) override;
  // Hands the lines so far to `out`; false when writing failed.
  bool Flush();

 private:
  char* FrequencyText(int32_t period, double frequency, char* at);

  static constexpr size_t kSlots = 1024;
  struct Slot {
    int32_t period = 0;
    uint8_t length = 0;  // 0: empty
    char text[32];
  };
  Slot slots_[kSlots];
  std::FILE* out_;
  std::optional<SecondClock> clock_;
  std::string buffer_;
};

// The frequency as the shortest text that reads back as the same double, with ".".
std::string ExactNumber(double value);

}  // namespace cli

// The CSV of values: its header line, and the frequency's text.
#pragma once

#include <string>

namespace cli {

inline constexpr const char* kCsvHeader = "time,period_us,frequency_hz\n";

// The frequency as the shortest text that reads back as the same double, with ".".
std::string ExactNumber(double value);

}  // namespace cli

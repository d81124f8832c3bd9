// Log files in the live log's form, for trying replay without a device: a header with
// the start date and time, then one period per line, every line ended by CR LF.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "tools/simulator/line_generator.h"

namespace sim {

inline constexpr int64_t kLinesPerDay = 86400;

// "dd.mm.yyyy hh:mm:ss" exactly: 19 characters, an existing date, hours 00 to 23.
bool IsValidStartText(const std::string& text);
// The local date and time now, as the live log writes its header.
std::string CurrentStartText();

// Writes the header line and `lines` generated lines. Returns false when the stream
// failed.
bool WriteLog(std::ostream& out, const std::string& header, int64_t lines,
              LineGenerator& generator);

}  // namespace sim

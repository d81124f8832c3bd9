// The live device: paces the generated lines onto the pseudo-terminal until a limit or
// SIGINT/SIGTERM stops it.
#pragma once

#include <cstdint>
#include <ostream>

#include "tools/simulator/options.h"

namespace sim {

// Time one line occupies: the chosen rate, but never less than its characters need on
// the wire at 4800 baud.
int64_t LineIntervalNs(double rate, size_t bytes);

// Returns the process exit code.
int RunDevice(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace sim

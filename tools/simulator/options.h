// Command line of tavrolin-sim.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

// 4800 baud, 10 bits a character (start, 8 data, stop), 7 characters a line.
inline constexpr double kBaud = 4800;
inline constexpr double kBitsPerByte = 10;
inline constexpr double kMaxRate = kBaud / kBitsPerByte / 7;  // about 68.6 lines a second

struct Options {
  double rate = 1.0;  // lines a second
  uint64_t seed = 0;
  bool seed_given = false;
  double bad = 0;           // chance of a faulty line
  int64_t count = 0;        // 0: no limit
  int64_t close_after = 0;  // 0: never
  double replug_after = 0;  // seconds; 0: an unplugged device stays away
  std::string link;         // empty: no link to the terminal
  bool wait_reader = false;
  bool echo = false;
  bool help = false;
  bool version = false;
  std::string write_log;  // empty: pty mode
  std::string start;      // empty: now
  int64_t lines = -1;     // -1: a full day
};

struct ParseResult {
  Options options;
  std::string error;  // empty when the command line was good
};

ParseResult ParseOptions(const std::vector<std::string>& args);
std::string UsageText();

}  // namespace sim

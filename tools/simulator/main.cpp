// tavrolin-sim: a stand-in for the mains frequency meter, for trying Tavrolin's live
// recording and replay without the hardware.
#include <fstream>
#include <iostream>
#include <random>

#include "platform/programinfo.h"
#include "tools/simulator/line_generator.h"
#include "tools/simulator/log_writer.h"
#include "tools/simulator/options.h"
#include "tools/simulator/sender.h"

namespace {

int WriteLogFile(const sim::Options& options) {
  // Binary mode keeps the CR LF that WriteLog puts out from being translated; a file already there
  // is emptied.
  std::ofstream file(options.write_log, std::ios::binary | std::ios::trunc);
  if (!file) {
    std::cerr << "tavrolin-sim: cannot create " << options.write_log << '\n';
    return 1;
  }
  sim::LineGenerator generator(options.seed, options.bad);
  const std::string header = options.start.empty() ? sim::CurrentStartText() : options.start;
  // 0 is a real request and gives a header alone; only a negative count, the default, means a full
  // day.
  const int64_t lines = options.lines < 0 ? sim::kLinesPerDay : options.lines;
  if (!sim::WriteLog(file, header, lines, generator)) {
    std::cerr << "tavrolin-sim: cannot write " << options.write_log << '\n';
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  sim::ParseResult parsed = sim::ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
  // Errors come first, so --help beside an unknown option still ends with kExitUsage.
  if (!parsed.error.empty()) {
    std::cerr << plat::UsageErrorText("tavrolin-sim", parsed.error, sim::UsageText());
    return plat::kExitUsage;
  }
  sim::Options& options = parsed.options;
  if (options.help) {
    std::cout << sim::UsageText();
    return 0;
  }
  if (options.version) {
    std::cout << plat::VersionText("tavrolin-sim");
    return 0;
  }
  // Two draws of 32 bits fill the upper and lower half of the seed. A seed given as 0 is kept,
  // because seed_given decides and not the value.
  if (!options.seed_given)
    options.seed = (uint64_t{std::random_device{}()} << 32) ^ std::random_device{}();
  if (!options.write_log.empty()) return WriteLogFile(options);
  return sim::RunDevice(options, std::cout, std::cerr);
}

// tavrolin-record: the mains-frequency recorder without a window.
#include <iostream>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/programinfo.h"
#include "platform/stopsignal.h"
#include "tools/recorder/options.h"
#include "tools/recorder/session.h"

int main(int argc, char** argv) {
  plat::UseEnglishMessages();  // a command-line tool speaks English throughout
  plat::CatchStopSignals();    // before the serial component starts its thread
  RecordOptions options;
  try {
    options = ParseRecordOptions(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const UsageError& e) {
    std::cerr << plat::UsageErrorText("tavrolin-record", e.what(), RecordUsage());
    return plat::kExitUsage;
  }
  if (options.help) {
    std::cout << RecordUsage();
    return 0;
  }
  if (options.version) {
    std::cout << plat::VersionText("tavrolin-record");
    return 0;
  }
  return RunRecorder(options, std::cerr);
}

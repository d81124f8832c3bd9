// tavrolin-record: the mains-frequency recorder without a window.
#include <iostream>
#include <string>
#include <vector>

#include "platform/errors.h"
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
    std::cerr << "tavrolin-record: " << e.what() << "\nTry 'tavrolin-record --help'.\n";
    return 2;
  }
  if (options.help) {
    std::cout << RecordUsage();
    return 0;
  }
  return RunRecorder(options, std::cerr);
}

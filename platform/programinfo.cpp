/*
 * Builds the version and usage-error texts as strings and leaves printing to the caller.
 */
#include "platform/programinfo.h"

namespace plat {

const char* ProjectVersion() {
  return TAVROLIN_VERSION;
}

std::string VersionText(const std::string& program) {
  return program + " (Tavrolin) " + ProjectVersion() + "\n";
}

std::string UsageErrorText(const std::string& program, const std::string& error,
                           const std::string& help, const std::string& helpCommand) {
  // Help without a line end makes find give npos, and substr then takes it whole.
  const std::string usage = help.substr(0, help.find('\n'));
  const std::string more = helpCommand.empty() ? program + " --help" : helpCommand;
  return program + ": " + error + "\n" + usage + "\nTry '" + more + "' for more.\n";
}

}  // namespace plat

// tavrolin-tool enf: when and where a sound recording was made, by its mains hum found in
// the logs. A build without the sound and transform libraries says so.
#pragma once

#include <cstdio>
#include <string>

#include "tools/cli/console.h"
#include "tools/cli/options.h"

namespace cli {

int EnfCommand(const Options& o, StderrDialogs& dialogs, std::FILE* out);
std::string EnfHelpText();

}  // namespace cli

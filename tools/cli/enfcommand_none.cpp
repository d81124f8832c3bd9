// enf in a build without libsndfile and FFTW 3 (Windows).
#include "tools/cli/enfcommand.h"

#include "tools/cli/tool.h"

namespace cli {

namespace {
constexpr const char* kMissing = "enf is not in this build: it needs libsndfile and FFTW 3";
}

int EnfCommand(const Options&, StderrDialogs& dialogs, std::FILE*) {
  dialogs.SetFile("tavrolin-tool");
  dialogs.ShowMessage(kMissing);
  return kExitUsage;
}

std::string EnfHelpText() {
  return "Usage: tavrolin-tool enf CLIP LOG...\n\n" + std::string(kMissing) + ".\n";
}

}  // namespace cli

// tavrolin-tool: render, stats and csv of log files from the command line.
#include <clocale>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/numtext.h"
#include "platform/stopsignal.h"
#include "tools/cli/tool.h"

int main(int argc, char** argv) {
  plat::UseEnglishMessages();    // a command-line tool speaks English throughout
  plat::IgnoreFileSizeSignal();  // an image beyond `ulimit -f` is a failed write
  // Number text never depends on the C locale; the chart's labels take the user's
  // decimal separator, as the window's do.
  std::setlocale(LC_NUMERIC, "C");
  plat::SetDecimalSeparator(plat::SystemDecimalSeparator());
  return cli::Run(std::vector<std::string>(argv + 1, argv + argc), stdout, stderr);
}

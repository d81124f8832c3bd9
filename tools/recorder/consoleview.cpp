/*
 * Writes each report as one line with its time and flushes it, so it shows at once.
 */
#include "tools/recorder/consoleview.h"

#include <algorithm>

#include "platform/datetime.h"

void ConsoleView::Line(const std::string& text) {
  plat::TDateTime now = plat::Now();
  std::string line = text;
  std::replace(line.begin(), line.end(), '\n', ' ');
  out_ << plat::DateToStr(now) << ' ' << plat::TimeToStr(now) << ' ' << line << std::endl;
}

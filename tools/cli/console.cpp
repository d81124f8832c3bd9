#include "tools/cli/console.h"

#include "platform/errors.h"

namespace cli {

void GivenStartTime::AskStartTime(std::string& date, std::string& time) {
  if (!start_) throw plat::Exception(kNoStartMessage);
  date = start_->date;
  time = start_->time;
}

std::string OneLine(const std::string& text) {
  std::string out;
  bool inBreak = false;
  for (char c : text) {
    const bool lineEnd = c == '\n' || c == '\r';
    if (lineEnd && !inBreak && !out.empty() && out.back() != ' ') out += ' ';
    if (!lineEnd) out += c;
    inBreak = lineEnd;
  }
  return out;
}

void StderrDialogs::ShowMessage(const std::string& text) {
  std::string line = (file_.empty() ? "" : file_ + ": ") + OneLine(text);
  if (lines_) {
    lines_->push_back(std::move(line));
    return;
  }
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), err_);
}

bool StderrDialogs::Confirm(const std::string&, const std::string& text) {
  ShowMessage(text);
  return false;
}

}  // namespace cli

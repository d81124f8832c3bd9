// The tool's side of the seams a replay talks to: the start-time question answered from
// the command line, and message boxes written to standard error.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "analysis/logread.h"
#include "platform/dialogs.h"
#include "replay/replayer.h"

namespace cli {

// "dd.mm.yyyy hh:mm:ss", split into the date and the time text.
struct StartText {
  std::string date, time;
};

// Answers the start-time question with the --start given, or, without one, raises
// plat::Exception: nobody is there to ask.
class GivenStartTime : public StartTimeAsker {
 public:
  explicit GivenStartTime(std::optional<StartText> start) : start_(std::move(start)) {}
  void AskStartTime(std::string& date, std::string& time) override;

 private:
  std::optional<StartText> start_;
};

inline constexpr const char* kNoStartMessage =
    "the log has no header line: give its start with --start \"dd.mm.yyyy hh:mm:ss\"";

// Message boxes as lines on standard error, each with the file being worked on; the
// line breaks inside a message become one blank, and on the terminal what it would take
// for a command is shown as its code (Printable). Questions are declined, no file is
// chosen.
class StderrDialogs : public plat::Dialogs {
 public:
  explicit StderrDialogs(std::FILE* err = stderr) : err_(err) {}
  // The lines are kept in `lines` instead (without their line ends), for a caller that
  // shows them elsewhere.
  explicit StderrDialogs(std::vector<std::string>& lines) : err_(nullptr), lines_(&lines) {}
  void SetFile(const std::string& file) { file_ = file; }
  void ShowMessage(const std::string& text) override;
  bool Confirm(const std::string& caption, const std::string& text) override;
  bool ChooseFile(const plat::FileDialogOptions&, std::string&) override { return false; }

 private:
  std::FILE* err_;
  std::vector<std::string>* lines_ = nullptr;
  std::string file_;
};

// Messages kept to be shown later, in order: a log worked on beside others reports
// through these on its own thread. Of a log's messages the first analysis::kMostReports
// are kept, the others counted. Questions are declined, no file is chosen.
class KeptDialogs : public plat::Dialogs {
 public:
  void ShowMessage(const std::string& text) override {
    if (messages.size() < analysis::kMostReports)
      messages.push_back(text);
    else
      ++unshown;
  }
  bool Confirm(const std::string&, const std::string& text) override {
    ShowMessage(text);
    return false;
  }
  bool ChooseFile(const plat::FileDialogOptions&, std::string&) override { return false; }
  std::vector<std::string> messages;
  size_t unshown = 0;
};

// The message as one line: every run of line ends becomes a blank (none after a blank).
std::string OneLine(const std::string& text);

// The text with every byte a terminal could take for a command (control characters,
// DEL, the C1 controls, bytes that are no UTF-8) written as \xhh, so that a log's bytes
// in a message can neither move the cursor nor retitle or recolour the terminal.
std::string Printable(const std::string& text);

}  // namespace cli

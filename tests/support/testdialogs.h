// Dialogs for tests: every box and dialog is recorded and answered from a script.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialogs.h"

class TestDialogs : public plat::Dialogs {
 public:
  TestDialogs() { plat::SetDialogs(this); }
  ~TestDialogs() override { plat::SetDialogs(nullptr); }

  std::vector<std::string> messages;                   // texts of the message boxes, in order
  std::vector<std::string> questions;                  // caption + "|" + text of confirmation boxes
  std::deque<bool> confirmAnswers;                     // next answers; "&Nein" when empty
  std::deque<std::optional<std::string>> fileAnswers;  // next file chosen; nullopt cancels
  std::vector<std::string> offeredNames;               // names the file dialogs offered
  std::function<void(plat::ModalWindow&)> onModal;     // answers a modal window
  std::function<void(const std::string&)> onMessage;   // runs while a box is "open"

  void ShowMessage(const std::string& text) override {
    messages.push_back(text);
    if (onMessage) onMessage(text);
  }
  bool Confirm(const std::string& caption, const std::string& text) override {
    questions.push_back(caption + "|" + text);
    if (confirmAnswers.empty()) return false;
    bool answer = confirmAnswers.front();
    confirmAnswers.pop_front();
    return answer;
  }
  bool ChooseFile(const plat::FileDialogOptions&, std::string& fileName) override {
    offeredNames.push_back(fileName);
    if (fileAnswers.empty() || !fileAnswers.front()) {
      if (!fileAnswers.empty()) fileAnswers.pop_front();
      return false;
    }
    fileName = *fileAnswers.front();
    fileAnswers.pop_front();
    return true;
  }
  void ShowModal(plat::ModalWindow& window) override {
    if (onModal) onModal(window);
  }
};

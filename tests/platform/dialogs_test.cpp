/*
 * Checks where messages, questions and modal windows go: to the dialogs a thread has set for
 * itself, otherwise to those installed for the program, otherwise to a default. The recording
 * dialogs are local variables, so each test removes them before it ends.
 */
#include "platform/dialogs.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

class RecordingDialogs : public plat::Dialogs {
 public:
  void ShowMessage(const std::string& text) override { shown.push_back(text); }
  // Answers yes, unlike the default dialogs, so the two can be told apart.
  bool Confirm(const std::string&, const std::string&) override { return true; }
  bool ChooseFile(const plat::FileDialogOptions&, std::string&) override { return false; }
  std::vector<std::string> shown;
};

class CountingWindow : public plat::ModalWindow {
 public:
  void ExecModal() override { ++runs; }
  int runs = 0;
};

TEST(Dialogs, MessagesGoToTheInstalledDialogsUntilRemoved) {
  RecordingDialogs recorder;
  plat::SetDialogs(&recorder);
  plat::ShowMessage("Error in line 7: \n\r2000");
  EXPECT_EQ(&plat::CurrentDialogs(), &recorder);
  CountingWindow window;
  // RecordingDialogs does not override ShowModal, so this exercises the inherited one, which must
  // run the window exactly once.
  plat::CurrentDialogs().ShowModal(window);
  plat::SetDialogs(nullptr);
  EXPECT_NE(&plat::CurrentDialogs(), &recorder);
  EXPECT_EQ(recorder.shown, std::vector<std::string>{"Error in line 7: \n\r2000"});
  EXPECT_EQ(window.runs, 1);
  // Without a window system a question is declined, never answered "Ja".
  EXPECT_FALSE(plat::CurrentDialogs().Confirm("Tavrolin", "overwrite?"));
}

// A thread's own dialogs take its messages; the other threads keep the program's.
TEST(Dialogs, ThreadDialogsTakeOnlyThatThreadsMessages) {
  RecordingDialogs program, own;
  plat::SetDialogs(&program);
  std::thread reader([&] {
    plat::SetThreadDialogs(&own);
    plat::ShowMessage("bad line");
    plat::SetThreadDialogs(nullptr);
    plat::ShowMessage("after");
  });
  // Joining first fixes the order of "after" and "main", and lets this thread use the recorded
  // lists without a lock.
  reader.join();
  plat::ShowMessage("main");
  plat::SetDialogs(nullptr);
  EXPECT_EQ(own.shown, std::vector<std::string>{"bad line"});
  EXPECT_EQ(program.shown, (std::vector<std::string>{"after", "main"}));
}

}  // namespace

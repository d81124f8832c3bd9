// Helpers shared by the chart tests: recorded dialogs, a temporary folder, and text
// comparison against a separately rendered copy.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chart/canvas.h"
#include "platform/dialogs.h"

namespace charttest {

// Records every box shown and answers with what the test scripted.
class RecordingDialogs : public plat::Dialogs {
 public:
  struct Question {
    std::string caption, text;
  };

  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  bool Confirm(const std::string& caption, const std::string& text) override {
    questions.push_back({caption, text});
    return answer;
  }
  bool ChooseFile(const plat::FileDialogOptions& options, std::string& fileName) override {
    fileOptions.push_back(options);
    offered.push_back(fileName);
    if (!choice) return false;
    fileName = *choice;
    return true;
  }

  std::vector<std::string> messages;
  std::vector<Question> questions;
  bool answer = false;
  std::vector<plat::FileDialogOptions> fileOptions;
  std::vector<std::string> offered;
  std::optional<std::string> choice;  // nullopt: the user cancels
};

// Installs a RecordingDialogs for the lifetime of the object.
class DialogsScope {
 public:
  DialogsScope() { plat::SetDialogs(&dialogs); }
  ~DialogsScope() { plat::SetDialogs(nullptr); }
  DialogsScope(const DialogsScope&) = delete;
  DialogsScope& operator=(const DialogsScope&) = delete;
  RecordingDialogs dialogs;
};

// Whether `text`, drawn at (x, y) in black over white, is what the bitmap shows there.
// Only columns below `stopX` are compared (later drawing may cross the right end).
inline ::testing::AssertionResult TextAt(const chart::TBitmap& bmp, int x, int y,
                                         const std::string& text, int stopX = 1 << 30) {
  chart::TBitmap ref(bmp.Width(), bmp.Height());
  ref.Canvas().TextOut(x, y, text);
  const int w = ref.Canvas().TextWidth(text);
  for (int yy = y; yy < y + 13; ++yy)
    for (int xx = x; xx < x + w && xx < stopX; ++xx)
      if (bmp.Pixel(xx, yy) != ref.Pixel(xx, yy))
        return ::testing::AssertionFailure() << "\"" << text << "\" at (" << x << ", " << y
                                             << ") differs at (" << xx << ", " << yy << ")";
  return ::testing::AssertionSuccess();
}

inline int CountColor(const chart::TBitmap& bmp, chart::TColor c) {
  int n = 0;
  for (uint8_t p : bmp.Pixels()) n += p == c;
  return n;
}

}  // namespace charttest

// The program's message boxes under the offscreen platform: whatever text they are
// given, they fit the screen with their OK button on it.
#include "app/qtdialogs.h"

#include <gtest/gtest.h>

#include "replay/logreplay.h"
#include "tests/support/casename.h"
#include "tests/support/shownbox.h"

namespace {

// Shows `text` through the program's dialogs and closes the box as soon as it is up.
ShownBox ShowAndClose(const std::string& text) {
  ShownBox shown;
  CloseNextBox(shown);
  QtDialogs().ShowMessage(text);
  return shown;
}

std::string Lines(const std::string& line, int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += line + "\n";
  return text;
}

struct BoxCase {
  const char* what;
  std::string text;
  bool whole;  // shown in full; otherwise its start and an ellipsis
};

const BoxCase kBoxCases[] = {
    {"a bad line", "Error in line 7: \n\r2000", true},
    {"a line of 10 MB as the replay reports it",
     LineErrorMessage(1, std::string(10 * 1024 * 1024, '5')), true},
    {"an LF-only log as the replay reports it",
     LineErrorMessage(1, Lines("15.03.2024 14:03:27", 1) + Lines("20000", 500000)), true},
    {"markup", "Error in line 2: \n\r<b>20000</b><img src=\"x.png\">", true},
    {"10 MB without a blank", std::string(10 * 1024 * 1024, 'x'), false},
    {"3000 short lines", Lines("20000", 3000), false},
    {"long words", Lines(std::string(300, 'w') + " " + std::string(500, 'v'), 40), false},
    {"blank lines between two words", "a" + std::string(400, '\n') + "b", false},
};

void PrintTo(const BoxCase& c, std::ostream* os) {
  *os << c.what;
}

class MessageBoxFits : public ::testing::TestWithParam<BoxCase> {};

TEST_P(MessageBoxFits, OnTheScreenWithItsOkButton) {
  const BoxCase& c = GetParam();
  ShownBox shown = ShowAndClose(c.text);
  EXPECT_TRUE(shown.Fits()) << shown.frame.width() << " x " << shown.frame.height();
  QString text = QString::fromStdString(c.text);
  if (c.whole) {
    EXPECT_EQ(shown.text, text);
  } else {
    ASSERT_TRUE(shown.text.endsWith(QChar(0x2026)));
    EXPECT_TRUE(text.startsWith(shown.text.chopped(1)));
    EXPECT_GT(shown.text.size(), 20);  // as much as fits, not a token
  }
}

INSTANTIATE_TEST_SUITE_P(Table, MessageBoxFits, ::testing::ValuesIn(kBoxCases), CaseName());

TEST(MessageBox, ShowsNulVisiblyAndKeepsWhatFollows) {
  using namespace std::string_literals;
  ShownBox shown = ShowAndClose(
      "'2\0"s
      "000' ist kein gültiger Integerwert");
  EXPECT_EQ(shown.text, "'2\\0000' ist kein gültiger Integerwert");
}

}  // namespace

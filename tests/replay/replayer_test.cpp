// The replayer's rules without a window: real log files in a temporary folder, a fake
// view, and the start-time question answered by the test.
#include "replay/replayer.h"

#include <gtest/gtest.h>

#include <iostream>
#include <vector>

#include "platform/datetime.h"
#include "platform/numtext.h"
#include "replay/logreplay.h"
#include "tests/support/casename.h"
#include "tests/support/fakeview.h"
#include "tests/support/fifo.h"
#include "tests/support/tempdir.h"
#include "tests/support/testdialogs.h"

namespace {

// Lines joined with CR LF after every line, as the live log writes them.
std::string Log(std::initializer_list<std::string> lines) {
  std::string text;
  // An empty string in the list becomes a bare CR LF, that is an empty line in the log.
  for (const std::string& l : lines) text += l + "\r\n";
  return text;
}

// Answers the start time question with the texts the test has set and counts the questions. Left
// unset, both answers are empty, which the date conversion refuses.
class ScriptedAsker : public StartTimeAsker {
 public:
  std::string date, time;
  int asked = 0;
  void AskStartTime(std::string& d, std::string& t) override {
    ++asked;
    d = date;
    t = time;
  }
};

class ReplayCore : public ::testing::Test {
 protected:
  TempDir dir;
  TestDialogs dialogs;  // the line reports are boxes the pass waits for
  RecorderState s;
  FakeView view;
  ScriptedAsker asker;
  // Declared last because it is built from the three members above it; they must exist before it
  // and outlive it.
  Replayer replay{s, view, asker};

  ReplayCore() {
    // The separator is kept outside the objects built here, so it is set anew for each test.
    plat::SetDecimalSeparator('.');
    s.XMax = 5;
    s.YMin = 49.5;
    s.YMax = 50.5;
  }
  // Start in file mode with `content` as the chosen file.
  void Replay(const std::string& content, int offset = 0) {
    dir.Write("log.txt", content);
    replay.Choose(dir.File("log.txt"));
    // The offset is set in the callback handed to the pass, and it already counts for that pass:
    // the cases with an offset expect a moved left edge after this single call.
    replay.Pass([&] { replay.SetOffsetHours(offset); });
  }
};

// The start hour is the header's hour plus the offset, and X is the distance from there in hours.
// So 14:45 gives hour 14 and X = 0.75, while 22:30 with offset 2 gives hour 24 and X = 22.5 - 24 =
// -1.5. Blanks and tabs around the header do not matter.
TEST_F(ReplayCore, HeaderSetsTheStartAndTheChartsWholeHour) {
  struct Case {
    const char* header;
    int offset;
    int startHour;
    const char* date;
    double firstX;
  } cases[] = {
      {"15.03.2024 14:03:27", 0, 14, "15.03.2024", 0.0575},
      {"15.03.2024 14:45:00", 0, 14, "15.03.2024", 0.75},  // truncated, never rounded
      {"15.03.2024 14:03:27", 3, 17, "15.03.2024", -2.9425},
      {"15.03.2024 22:30:00", 2, 24, "16.03.2024", -1.5},
      {"15.03.2024 13:00:00", 0, 13, "15.03.2024", 0},
      {"  15.03.2024 14:03:27 \t", 0, 14, "15.03.2024", 0.0575},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    Replay(Log({c.header, "20000"}), c.offset);
    EXPECT_EQ(s.StartHour, c.startHour);
    EXPECT_EQ(view.date, c.date);
    EXPECT_NEAR(s.XValue, c.firstX, 1e-12);
    // The time begins at index 11, after the ten characters of the date and a blank.
    EXPECT_EQ(view.startTime, plat::Trim(c.header).substr(11));
    // The start date stays the day of the header even where the date shown is the 16th, because
    // the view gets the day of the left edge.
    EXPECT_EQ(s.StartDate, plat::EncodeDate(2024, 3, 15));
  }
  EXPECT_EQ(asker.asked, 0);
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(ReplayCore, PassDrawsEveryValueOneSecondApart) {
  s.PrevFrequency = 50;
  Replay(Log({"15.03.2024 14:03:27", "20000", "20000", "20000"}));
  EXPECT_NEAR(s.XValue, 0.0575 + 2 / 3600.0, 1e-12);
  EXPECT_EQ(replay.LineNo(), 4);
  EXPECT_FALSE(replay.Busy());
  EXPECT_FALSE(replay.FileOpen());
  EXPECT_EQ(view.chartsReady, 1);
  EXPECT_EQ(view.messagePasses, 3);  // input acts after every line
}

TEST_F(ReplayCore, FileWithoutHeaderAsksOncePerChosenFile) {
  asker.date = "24.12.2023";
  asker.time = "12:30:00";
  Replay(Log({"20000", "20000", "20000"}));
  EXPECT_EQ(asker.asked, 1);
  EXPECT_EQ(s.StartDate, plat::EncodeDate(2023, 12, 24));
  EXPECT_EQ(s.StartHour, 12);
  EXPECT_EQ(replay.LineNo(), 3);  // the first line was read again as data
  EXPECT_NEAR(s.XValue, 0.5 + 2 / 3600.0, 1e-12);
  // The answer is kept for the chosen file, so a redraw does not ask. Choosing again drops it,
  // even for the same path.
  replay.Redraw();  // another pass over the same file
  EXPECT_EQ(asker.asked, 1);
  Replay(Log({"20000"}));  // a new choice asks again
  EXPECT_EQ(asker.asked, 2);
}

// A refused answer leaves the question marked as not asked and the replayer busy, with the file
// closed. Choosing the file again is what makes the next pass possible.
TEST_F(ReplayCore, AnswersThatAreNoDateEndThePass) {
  // The error reaches the caller, whose boundary shows it.
  dir.Write("raw.txt", Log({"20000"}));
  replay.Choose(dir.File("raw.txt"));
  try {
    replay.Pass();
    ADD_FAILURE() << "no error";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "'' ist kein gültiges Datum");
  }
  EXPECT_FALSE(replay.StartAsked());
  EXPECT_TRUE(replay.Busy());
  EXPECT_FALSE(replay.FileOpen());
  asker.date = "1.2.2024";  // other shapes the conversion accepts
  asker.time = "8:05";
  replay.Choose(dir.File("raw.txt"));
  replay.Pass();
  EXPECT_EQ(s.StartHour, 8);
  EXPECT_EQ(view.date, "01.02.2024");
}

TEST_F(ReplayCore, OtherLinesAreReportedWithTheirNumber) {
  Replay(Log(
      {"15.03.2024 14:03:27", "20000", "20000", "20000", "20000", "20000", " 2000", "20000", ""}));
  ASSERT_EQ(dialogs.messages.size(), 2u);
  EXPECT_EQ(dialogs.messages[0], "Error in line 7: \n\r2000");
  EXPECT_EQ(dialogs.messages[1], "Error in line 9: \n\r");
  // The skipped line takes no time: the line after it is the sixth value.
  EXPECT_NEAR(s.XValue, 0.0575 + 5 / 3600.0, 1e-12);
  // A redraw reads the file from its start again, so both reports come a second time.
  replay.Redraw();
  ASSERT_EQ(dialogs.messages.size(), 4u);
  EXPECT_EQ(dialogs.messages[2], "Error in line 7: \n\r2000");
}

// Only CR LF ends a line. The whole file is therefore one line that is too long for a header, so
// the start time is asked for, and the same line is then read again as data and reported. Such a
// report does not end the pass, hence the replayer is not busy afterwards.
TEST_F(ReplayCore, LfOnlyFileIsOneLine) {
  asker.date = "24.12.2023";
  asker.time = "12:30:00";
  Replay("15.03.2024 14:03:27\n20000\n20000\n");
  EXPECT_EQ(asker.asked, 1);
  EXPECT_EQ(dialogs.messages,
            std::vector<std::string>{"Error in line 1: \n\r15.03.2024 14:03:27\n20000\n20000"});
  EXPECT_FALSE(replay.Busy());
}

TEST_F(ReplayCore, BadValueEndsThePassUntilTheNextChoice) {
  try {
    Replay(Log({"15.03.2024 14:03:27", "20000", "12a45", "20000"}));
    ADD_FAILURE() << "no error";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "'12a45' ist kein gültiger Integerwert");
  }
  EXPECT_EQ(replay.LineNo(), 3);
  EXPECT_TRUE(replay.Busy());
  EXPECT_FALSE(replay.FileOpen());
  // Reset so that the checks below count only what the redraw and the new choice bring.
  view.chartsReady = 0;
  replay.Redraw();  // busy: no pass
  EXPECT_EQ(view.chartsReady, 0);
  Replay(Log({"15.03.2024 14:03:27", "20000"}));
  EXPECT_FALSE(replay.Busy());
  EXPECT_EQ(view.chartsReady, 1);
}

TEST_F(ReplayCore, MissingFile) {
  // Choosing does not touch the file's existence: this call stands outside the try block, and the
  // error comes from the pass.
  replay.Choose(dir.File("missing.txt"));
  try {
    replay.Pass();
    ADD_FAILURE() << "no error";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Datei nicht gefunden");
  }
  EXPECT_FALSE(replay.PassRunning());
}

TEST_F(ReplayCore, EndingARunningPassStopsItAfterItsLine) {
  int lines = 0;
  view.onProcessMessages = [&] {
    if (++lines == 2) replay.EndRunningPass();
  };
  Replay(Log({"15.03.2024 14:03:27", "20000", "20000", "20000"}));
  EXPECT_EQ(replay.LineNo(), 3);
  EXPECT_FALSE(replay.FileOpen());
  EXPECT_EQ(view.chartsReady, 0);  // nothing is shown of a chart the window has let go
  // A call without a running pass must leave nothing behind that would stop the next one; the
  // replay below has to reach its end.
  replay.EndRunningPass();         // no pass running: nothing to end
  Replay(Log({"15.03.2024 14:03:27", "20000"}));
  EXPECT_EQ(view.chartsReady, 1);
}

TEST_F(ReplayCore, WithoutAChoiceNothingIsDrawn) {
  replay.Pass();
  replay.Redraw();
  EXPECT_FALSE(s.ChartBmp);
  EXPECT_EQ(view.chartsReady, 0);
}

// Hostile logs: each row is a file and the boxes its pass shows.
struct HostileLog {
  const char* what;
  std::string content;
  std::vector<std::string> messages;
};

// These two strings must stand above the table that uses them, since objects of one source file
// are initialised in the order of their definition.
const std::string kHeader = "15.03.2024 14:03:27\r\n";
const std::string kEllipsis = "\u2026";

std::string LfOnlyDay() {
  std::string text = "15.03.2024 14:03:27\n";
  for (int i = 0; i < 86400; ++i) text += "20000\n";
  return text;
}

// The limit is 200 characters, counted as bytes: 200 are shown whole, 201 are cut and the full
// length is added. A character of two bytes is not split, so with 199 letters before it the cut
// falls at 199, and the length is 199 + 2 + 10 = 211. A NUL appears as \0.
const HostileLog kHostileLogs[] = {
    {"a line of 10 MB",
     kHeader + std::string(10 * 1024 * 1024, '7') + "\r\n",
     {"Error in line 2: \n\r" + std::string(200, '7') + kEllipsis + " (10,485,760 characters)"}},
    {"a day logged with LF alone",
     LfOnlyDay(),
     {"Error in line 1: \n\r" + LfOnlyDay().substr(0, 200) + kEllipsis + " (518,419 characters)"}},
    {"a line of 200 characters is shown whole",
     kHeader + std::string(200, 'x') + "\r\n",
     {"Error in line 2: \n\r" + std::string(200, 'x')}},
    {"a line of 201 characters",
     kHeader + std::string(201, 'x') + "\r\n",
     {"Error in line 2: \n\r" + std::string(200, 'x') + kEllipsis + " (201 characters)"}},
    {"a NUL inside a bad line",
     kHeader + std::string("ab\0cd\0e", 7) + "\r\n20000\r\n",
     {"Error in line 2: \n\rab\\0cd\\0e"}},
    {"a NUL beyond the part shown",
     kHeader + std::string(250, 'x') + std::string(1, '\0') + "y\r\n",
     {"Error in line 2: \n\r" + std::string(200, 'x') + kEllipsis + " (252 characters)"}},
    {"a character of two bytes across the cut",
     kHeader + std::string(199, 'a') + "\xC3\xA4" + std::string(10, 'b') + "\r\n",
     {"Error in line 2: \n\r" + std::string(199, 'a') + kEllipsis + " (211 characters)"}},
};

// Keeps the failure output to the name of the row; the contents run to megabytes.
void PrintTo(const HostileLog& c, std::ostream* os) {
  *os << c.what;
}

class HostileLogs : public ReplayCore, public ::testing::WithParamInterface<HostileLog> {};

TEST_P(HostileLogs, BoxesShowABoundedVisibleLine) {
  // Needed for the log with LF alone, whose single line is no header. The other rows bring their
  // own start time.
  asker.date = "15.03.2024";
  asker.time = "14:03:27";
  Replay(GetParam().content);
  EXPECT_EQ(dialogs.messages, GetParam().messages);
  EXPECT_FALSE(replay.Busy());
  EXPECT_EQ(view.chartsReady, 1);
}

INSTANTIATE_TEST_SUITE_P(Table, HostileLogs, ::testing::ValuesIn(kHostileLogs), CaseName());

// With the NUL counted the text has five characters, so it is converted as a value and fails
// there. The NUL is written out as \0 in the error, because what() returns a C string that a raw
// NUL would cut short.
TEST_F(ReplayCore, AValueWithANulEndsThePassWithItsWholeText) {
  try {
    Replay(kHeader +
           std::string("2\0"
                       "000",
                       5) +
           "\r\n");
    ADD_FAILURE() << "no error";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "'2\\0000' ist kein gültiger Integerwert");
  }
}

// Files that are no regular files: refused before they are opened, so nothing blocks.
TEST_F(ReplayCore, FilesThatAreNotRegularAreRefusedBeforeOpening) {
  auto refused = [](const std::string& name, const char* kind) {
    return name + " is a " + kind + ", not a regular file: only regular files can be replayed";
  };
  struct Case {
    std::string name, error;
  };
  const std::string null = testsys::NullDevice();
  std::vector<Case> cases = {
      {null, refused(null, "device")},
      {dir.path.string(), "Dateizugriff verweigert"},  // as ever: its opening is refused
  };
  const std::string fifo = dir.File("fifo"), link = dir.File("link-to-fifo");
  std::string why;
  // FIFOs and links cannot be made everywhere. Their cases are added only where that works, and
  // otherwise a note is printed and the test goes on with the rest. The link is refused for what
  // it points to, but under its own name.
  if (MakeFifo(fifo, why)) {
    cases.push_back({fifo, refused(fifo, "FIFO")});
    if (testsys::MakeLink(fifo, link, why)) cases.push_back({link, refused(link, "FIFO")});
  }
  if (cases.size() < 4) std::cout << "not all kinds checked: " << why << "\n";
  // Set up before the loop, because opening a FIFO for reading would wait for a writer; this way a
  // wrong opening shows up as a failure and not as a hang.
  FifoUnblocker unblocker(fifo);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    replay.Choose(c.name);
    try {
      replay.Pass();
      ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
      EXPECT_EQ(e.what(), c.error);
    }
    EXPECT_FALSE(replay.FileOpen());
    EXPECT_FALSE(replay.PassRunning());
  }
  EXPECT_FALSE(unblocker.Unblocked()) << "a FIFO was opened for reading";
  // The refusal comes before any line is looked at, so the missing header does not lead to a
  // question.
  EXPECT_EQ(asker.asked, 0);
  // A link to a log is the log.
  dir.Write("log.txt", Log({"15.03.2024 14:03:27", "20000"}));
  if (!testsys::MakeLink(dir.File("log.txt"), dir.File("link.txt"), why)) return;
  replay.Choose(dir.File("link.txt"));
  replay.Pass();
  EXPECT_EQ(view.chartsReady, 1);
}

TEST(ReplayHelpers, XAxisGivesTheDoublesOfTheWholeFormula) {
  // Each line's X is the start's hours less the left edge plus i seconds, all in
  // extended precision and rounded to a double once: taking the start's part once per
  // pass must not change a single bit.
  const plat::TDateTime starts[] = {plat::EncodeTime(14, 3, 27, 0), plat::EncodeTime(13, 0, 0, 0),
                                    plat::EncodeTime(23, 59, 59, 999), plat::EncodeTime(0, 0, 0, 1),
                                    plat::EncodeTime(7, 41, 13, 517)};
  for (plat::TDateTime start : starts) {
    for (int32_t offset : {0, 3, -2}) {
      const int32_t hour = ReplayStartHour(start, offset);
      const ReplayXAxis axis(start, hour);
      // The seconds include both sides of a full hour, the last second of a day and, with 604799 =
      // 7 * 86400 - 1, the last second of a week.
      for (int32_t i : {0, 1, 7, 3599, 3600, 43201, 86399, 604799}) {
        SCOPED_TRACE(std::to_string(start) + " " + std::to_string(offset) + " " +
                     std::to_string(i));
        // The cast stands around the whole sum, so rounding to a double happens once at the end.
        // The comparisons below are exact on purpose: a tolerance would hide a changed bit.
        const double whole =
            static_cast<double>(HoursOfDay(start) - hour + plat::Extended(i) / 3600);
        EXPECT_EQ(axis.X(i), whole);
        EXPECT_EQ(ReplayX(start, hour, i), whole);
      }
    }
  }
}

// Only the length and the places of the dots, the blank and the colons decide. Letters therefore
// pass here and fail later in the conversion, while a time without seconds or a date with slashes
// is no header.
TEST(ReplayHelpers, HeaderShape) {
  EXPECT_TRUE(IsHeaderLine("15.03.2024 14:03:27"));
  EXPECT_TRUE(IsHeaderLine("ab.cd.efgh ij:kl:mn"));  // the conversions check the rest
  EXPECT_FALSE(IsHeaderLine("15.03.2024 14:03"));
  EXPECT_FALSE(IsHeaderLine("15/03/2024 14:03:27"));
}

}  // namespace

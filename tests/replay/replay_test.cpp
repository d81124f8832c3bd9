#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <cstring>

#include "app/image.h"
#include "app/qtdialogs.h"
#include "app/spinedit.h"
#include "chart/grhilf.h"
#include "replay/logreplay.h"
#include "tests/support/casename.h"
#include "tests/support/fifo.h"
#include "tests/support/shownbox.h"
#include "tests/support/windowboxes.h"
#include "tests/support/windowfixture.h"

namespace {

// Lines joined with CR LF after every line, as the live log writes them.
std::string Log(std::initializer_list<std::string> lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  return text;
}

std::string Repeat(const std::string& line, int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += line + "\r\n";
  return text;
}

class Replay : public WindowFixture {
 protected:
  // The outer size is fixed because tests rely on it: the pixel columns up to 1098, row 271 and
  // the 1100 by 562 bitmap hold just for this size.
  TForm1& CreateInFileMode() {
    TForm1& f = Create("[Values]\r\nSerial=0\r\nFile=1\r\n");
    f.SetOuterWidth(1100);
    f.SetOuterHeight(624);
    return f;
  }
  // Start in file mode, choosing `name` (a file in the test folder).
  void StartWith(const std::string& name) {
    // The answer has to be queued before the click, since the file dialog asks for it while the
    // click is still being handled.
    dialogs.fileAnswers.push_back(dir.File(name));
    form->StartButt->click();
  }
  // Installs the answer for the start time dialog and counts how often it opens. The handler stays
  // in place for later starts until another one is set. With ok false the texts are entered but OK
  // is not pressed, as when the user closes the dialog by its box.
  void AnswerStartTime(const char* time, const char* date, bool ok = true) {
    dialogs.onModal = [=](plat::ModalWindow& w) {
      auto& f2 = dynamic_cast<TForm2&>(w);
      f2.EditStartZeit->setText(time);
      f2.EditDatum->setText(date);
      if (ok) f2.ButtonOKClick();
      ++modalShown;
    };
  }
  // Counts the pixels of pure red, the colour of the curve; each comparison adds 0 or 1. Zero
  // means that no value was drawn.
  int RedInImage() const {
    const QImage& img = form->Image1->Picture();
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) n += img.pixel(x, y) == qRgb(255, 0, 0);
    return n;
  }
  int modalShown = 0;
};

TEST_F(Replay, LogWithHeaderStartsAtItsWholeHour) {
  TForm1& f = CreateInFileMode();
  dir.Write("log.txt", Log({"15.03.2024 14:03:27", "20000", "20000", "20000"}));
  f.S.PrevFrequency = 50;
  StartWith("log.txt");
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_EQ(f.S.StartDate, plat::EncodeDate(2024, 3, 15));
  EXPECT_EQ(plat::TimeToStr(f.S.StartTime), "14:03:27");
  EXPECT_EQ(f.S.StartHour, 14);
  // The left edge is the whole hour 14, so 14:03:27 lies 207 s or 207 / 3600 = 0.0575 hours to its
  // right. The third value comes two seconds after the first.
  EXPECT_NEAR(f.S.XValue, 0.0575 + 2 / 3600.0, 1e-12);
  EXPECT_EQ(f.EditDatum->text(), "15.03.2024");
  EXPECT_EQ(f.EditStartZeit->text(), "14:03:27");
  EXPECT_EQ(f.Replay.LineNo(), 4);
  EXPECT_FALSE(f.Replay.Busy());
  EXPECT_FALSE(f.Replay.FileOpen());
  EXPECT_FALSE(f.Image1->Picture().isNull());
}

// A header written with blanks for leading zeros is read by the lenient date and time
// rules.
TEST_F(Replay, HeaderWithBlanksForLeadingZeros) {
  TForm1& f = CreateInFileMode();
  dir.Write("log.txt", Log({"15. 3.2024  8:05:00", "20000", "20000"}));
  StartWith("log.txt");
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_EQ(f.S.StartDate, plat::EncodeDate(2024, 3, 15));
  EXPECT_EQ(f.EditStartZeit->text(), "08:05:00");
  EXPECT_EQ(f.S.StartHour, 8);
  EXPECT_EQ(f.Replay.LineNo(), 3);
}

// X counts hours from the left edge, which is the header's hour plus the offset. With offset 3 the
// edge is 17, and 14.0575 - 17 gives -2.9425. With 22:30 and offset 2 the edge is hour 24, so the
// date field shows the next day and X is 22.5 - 24 = -1.5.
TEST_F(Replay, OffsetMovesTheLeftEdge) {
  struct Case {
    const char* header;
    int offset;
    int startHour;
    const char* date;
    double firstX;
  } cases[] = {
      {"15.03.2024 14:03:27", 0, 14, "15.03.2024", 0.0575},
      {"15.03.2024 14:03:27", 3, 17, "15.03.2024", -2.9425},
      {"15.03.2024 22:30:00", 2, 24, "16.03.2024", -1.5},
  };
  TForm1& f = CreateInFileMode();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    dir.Write("log.txt", Log({c.header, "20000"}));
    f.SpinOffset->SetValue(c.offset);
    StartWith("log.txt");
    EXPECT_EQ(f.S.StartHour, c.startHour);
    EXPECT_EQ(f.EditDatum->text(), c.date);
    EXPECT_NEAR(f.S.XValue, c.firstX, 1e-12);
  }
}

// The Offset changed while no pass runs draws the file again at once with it, and the
// passes after it keep it.
TEST_F(Replay, OffsetChangedBetweenPassesTakesEffectAtTheNextPass) {
  TForm1& f = CreateInFileMode();
  dir.Write("log.txt", Log({"15.03.2024 14:03:27", "20000"}));
  StartWith("log.txt");
  ASSERT_EQ(f.S.StartHour, 14);
  ASSERT_FALSE(f.Replay.PassRunning());
  f.SpinOffset->SetValue(3);
  EXPECT_EQ(f.S.StartHour, 17);
  EXPECT_NEAR(f.S.XValue, -2.9425, 1e-12);
  f.SpinEditXMax->SetValue(4);
  EXPECT_EQ(f.S.StartHour, 17);
  EXPECT_EQ(f.Replay.OffsetHours(), 3);
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(Replay, FileWithoutHeaderAsksOncePerChosenFile) {
  TForm1& f = CreateInFileMode();
  dir.Write("raw.txt", Repeat("20000", 3));
  AnswerStartTime("12:30:00", "24.12.2023");
  StartWith("raw.txt");
  EXPECT_EQ(modalShown, 1);
  EXPECT_EQ(f.S.StartDate, plat::EncodeDate(2023, 12, 24));
  EXPECT_EQ(f.S.StartHour, 12);
  EXPECT_EQ(f.Replay.LineNo(), 3);  // the first line was read again as data
  EXPECT_NEAR(f.S.XValue, 0.5 + 2 / 3600.0, 1e-12);
  // The start time belongs to the chosen file, not to the pass: a new width redraws with the
  // answer already given, so the count of dialogs stays at 1.
  f.SpinEditXMax->SetValue(3);  // another pass over the same file
  EXPECT_EQ(modalShown, 1);
  StartWith("raw.txt");  // a new Start asks again
  EXPECT_EQ(modalShown, 2);
}

TEST_F(Replay, DialogClosedWithoutValidEntries) {
  TForm1& f = CreateInFileMode();
  dir.Write("raw.txt", Repeat("20000", 3));
  // The fields are read even when OK was not pressed. Empty ones fail in the conversion, which
  // leaves the start time unasked and the replay busy, yet the next Start is still accepted.
  AnswerStartTime("", "", /*ok=*/false);  // closed by the close box
  StartWith("raw.txt");
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0], "'' ist kein gültiges Datum");
  EXPECT_FALSE(f.Replay.StartAsked());
  EXPECT_TRUE(f.Replay.Busy());
  EXPECT_FALSE(f.Replay.FileOpen());
  AnswerStartTime("8:05", "1.2.2024", false);  // other shapes the conversion accepts
  StartWith("raw.txt");
  EXPECT_EQ(f.S.StartHour, 8);
  EXPECT_EQ(f.EditDatum->text(), "01.02.2024");
  AnswerStartTime(" 8:05 pm", "24.12.23", false);  // a short year, a marker, blanks
  StartWith("raw.txt");
  EXPECT_EQ(f.S.StartHour, 20);
  EXPECT_EQ(f.EditDatum->text(), "24.12.2023");
  EXPECT_EQ(f.EditStartZeit->text(), "20:05:00");
  EXPECT_EQ(dialogs.messages.size(), 1u);
}

TEST_F(Replay, EmptyAndHeaderOnlyFilesDrawAnEmptyChart) {
  TForm1& f = CreateInFileMode();
  dir.Write("header.txt", Log({"15.03.2024 14:03:27"}));
  StartWith("header.txt");
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_EQ(RedInImage(), 0);
  EXPECT_FALSE(f.Replay.Busy());
  dir.Write("empty.txt", "");
  // An empty file has no header either, so the start time is asked for before the pass finds
  // nothing to draw.
  AnswerStartTime("12:30:00", "24.12.2023");
  StartWith("empty.txt");
  EXPECT_EQ(modalShown, 1);
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_FALSE(f.Replay.Busy());
}

TEST_F(Replay, ValuesAreDrawnOneSecondApart) {
  TForm1& f = CreateInFileMode();
  f.SpinEditXMax->SetValue(1);
  // With a width of one hour and a start on the full hour, 3601 values span the chart exactly: the
  // first lies at X = 0, the last 3600 seconds later at X = 1.
  dir.Write("log.txt", Log({"15.03.2024 14:00:00"}) + Repeat("20000", 3601));
  f.S.PrevFrequency = 50;
  StartWith("log.txt");
  // An hour of 50 Hz: a red line along row 271 from column 30 to the right edge.
  const QImage& img = f.Image1->Picture();
  for (int x : {31, 300, 600, 1000, 1098}) EXPECT_EQ(img.pixel(x, 271), qRgb(255, 0, 0)) << x;
  EXPECT_NEAR(f.S.XValue, 1.0, 1e-12);
}

TEST_F(Replay, BadValueEndsThePassAndClosesTheFile) {
  TForm1& f = CreateInFileMode();
  dir.Write("log.txt", Log({"15.03.2024 14:03:27", "20000", "12a45", "20000"}));
  StartWith("log.txt");
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0], "'12a45' ist kein gültiger Integerwert");
  EXPECT_EQ(f.Replay.LineNo(), 3);
  EXPECT_TRUE(f.Replay.Busy());  // the spin edits start no pass now...
  EXPECT_FALSE(f.Replay.FileOpen());
  // A pass started here would read the same file and show the error a second time, so an unchanged
  // message count proves that there was none.
  f.SpinEditXMax->SetValue(3);
  EXPECT_EQ(dialogs.messages.size(), 1u);
  dir.Write("log.txt", Log({"15.03.2024 14:03:27", "20000"}));
  StartWith("log.txt");  // ...but Start does
  EXPECT_FALSE(f.Replay.Busy());
}

TEST_F(Replay, MissingFileIsReported) {
  CreateInFileMode();
  StartWith("missing.txt");
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0], "Datei nicht gefunden");
}

TEST_F(Replay, CancelledDialogChangesNothing) {
  TForm1& f = CreateInFileMode();
  dialogs.fileAnswers.push_back(std::nullopt);
  f.StartButt->click();
  EXPECT_FALSE(f.Replay.Ready());
  EXPECT_FALSE(f.S.ChartBmp);
}

// A change that arrives while a pass draws is not lost: one more pass follows, with the
// latest values, however many changes came.
TEST_F(Replay, SpinEditsDuringAPassDrawOnceMoreWithTheLatestValues) {
  TForm1& f = CreateInFileMode();
  // The line "bad" is there to open one box per pass. Its handler runs in the middle of the pass,
  // which makes the box the place both to record the pass and to change the settings under it.
  dir.Write("log.txt", Log({"15.03.2024 14:03:27", "20000", "bad", "20000"}));
  std::vector<std::pair<double, int>> passes;  // width and start hour of each pass
  dialogs.onMessage = [&](const std::string&) {
    passes.emplace_back(GrHilf::State().WXMax, f.S.StartHour);
    // Just the first box makes changes; the second pass is merely recorded. Three changes in the
    // first pass must lead to one further pass, at width 8 and start hour 14 + 2 = 16, with no
    // pass for the 7.
    if (passes.size() > 1) return;
    f.SpinEditXMax->SetValue(7);  // inside the pass: a box stands open
    f.SpinOffset->SetValue(2);
    f.SpinEditXMax->SetValue(8);
  };
  f.S.PrevFrequency = 50;
  StartWith("log.txt");
  EXPECT_EQ(passes, (std::vector<std::pair<double, int>>{{2, 14}, {8, 16}}));
  EXPECT_EQ(f.S.XMax, 8);
  EXPECT_EQ(f.Replay.OffsetHours(), 2);
  EXPECT_EQ(f.S.StartHour, 16);
  EXPECT_FALSE(f.Replay.Busy());
  EXPECT_FALSE(f.Replay.PassRunning());
}

// XMax showing 3 selected, 24 typed quickly: the 4 comes while the pass for 2 draws, and
// the chart ends at 24 hours as the field says.
TEST_F(Replay, WidthTypedDuringAPassEndsAsTyped) {
  TForm1& f = CreateInFileMode();
  f.SpinEditXMax->SetValue(3);
  dir.Write("log.txt", Log({"15.03.2024 14:03:27", "20000", "bad", "20000"}));
  // This first pass runs before the handler is set, so its width is not in the list. It gives the
  // later key strokes a chosen file to redraw.
  StartWith("log.txt");
  f.show();
  QApplication::setActiveWindow(&f);
  // Key strokes act on the field as a user's would: it needs the focus, and the selection makes
  // the "2" replace the 3 instead of being added to it.
  f.SpinEditXMax->Edit()->setFocus();
  f.SpinEditXMax->Edit()->selectAll();
  std::vector<double> widths;  // the chart width of every pass, at its box
  dialogs.onMessage = [&](const std::string&) {
    widths.push_back(GrHilf::State().WXMax);
    if (widths.size() == 1) QTest::keyClicks(f.SpinEditXMax->Edit(), "4");
  };
  QTest::keyClicks(f.SpinEditXMax->Edit(), "2");
  EXPECT_EQ(widths, (std::vector<double>{2, 24}));
  EXPECT_EQ(f.SpinEditXMax->Text(), "24");
  EXPECT_EQ(GrHilf::State().WXMax, 24);
  EXPECT_EQ(f.S.XMax, 24);
}

TEST_F(Replay, StartDuringAPassIsIgnored) {
  TForm1& f = CreateInFileMode();
  dir.Write("log.txt", Log({"15.03.2024 14:03:27", "bad", "20000"}));
  dialogs.onMessage = [&](const std::string&) { f.StartButt->click(); };
  StartWith("log.txt");
  // Each file dialog records the name it offers, so one entry means that the click from inside the
  // pass opened no second dialog.
  EXPECT_EQ(dialogs.offeredNames.size(), 1u);
  EXPECT_FALSE(f.Replay.Busy());
}

TEST_F(Replay, ClosingTheWindowDuringAPassEndsIt) {
  TForm1& f = CreateInFileMode();
  dir.Write("log.txt", Log({"15.03.2024 14:03:27", "bad", "20000", "20000"}));
  dialogs.onMessage = [&](const std::string&) { f.close(); };
  StartWith("log.txt");
  EXPECT_FALSE(f.S.ChartBmp);
  EXPECT_FALSE(f.Replay.FileOpen());
  EXPECT_EQ(f.Replay.LineNo(), 2);
}

TEST_F(Replay, WindowClosedThroughItsMessagesDuringAPass) {
  // The close comes as a message while the pass draws: the pass still looks at its
  // messages often enough to stop long before its end.
  TForm1& f = CreateInFileMode();
  const int lines = 200000;
  dir.Write("log.txt", Log({"15.03.2024 00:00:00"}) + Repeat("20000", lines));
  // The timer can fire only when events are processed, which here happens within the pass. The log
  // is long so that 5 ms are over well before its last line; the bounds on the line number show a
  // stop between the first line and the end.
  QTimer::singleShot(5, &f, [&] { f.close(); });
  StartWith("log.txt");
  EXPECT_FALSE(f.S.ChartBmp);
  EXPECT_FALSE(f.Replay.FileOpen());
  EXPECT_GT(f.Replay.LineNo(), 1);
  EXPECT_LT(f.Replay.LineNo(), lines + 1);
  EXPECT_TRUE(dialogs.messages.empty());
}

}  // namespace

namespace {

TEST_F(Replay, SaveBmpWritesTheReplayedChart) {
  TForm1& f = CreateInFileMode();
  dir.Write("log.txt", Log({"05.03.2024 14:03:27", "20000", "20000"}));
  StartWith("log.txt");
  f.S.PenUp = false;
  // The name is given without an extension, and the chart is expected in netz.bmp.
  dialogs.fileAnswers.push_back(dir.File("netz"));
  f.Speichern->click();
  std::string bmp = dir.Read("netz.bmp");
  // Checked with ASSERT, because the reads below go up to byte 26 of the text.
  ASSERT_GE(bmp.size(), 118u);
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  int32_t width, height;
  // In a BMP file the width stands at byte 18 and the height at byte 22, each as four bytes. They
  // are copied out because the text need not be aligned for an int32_t.
  std::memcpy(&width, bmp.data() + 18, 4);
  std::memcpy(&height, bmp.data() + 22, 4);
  EXPECT_EQ(width, 1100);
  EXPECT_EQ(height, 562);
  EXPECT_TRUE(f.S.PenUp);
  EXPECT_TRUE(dialogs.messages.empty());
  // The second time the dialog offers the name chosen before.
  dialogs.fileAnswers.push_back(std::nullopt);
  f.Speichern->click();
  EXPECT_EQ(dialogs.offeredNames.back(), dir.File("netz"));
}

}  // namespace

namespace {

// In serial mode the width is taken over but the offset stays 0. The pen, put down beforehand,
// must stay down, so neither change may lift it.
TEST_F(Replay, OffsetInSerialModeIsNotTaken) {
  TForm1& f = Create();  // serial mode
  f.S.PenUp = false;
  f.SpinOffset->SetValue(4);
  EXPECT_EQ(f.Replay.OffsetHours(), 0);
  f.SpinEditXMax->SetValue(9);
  EXPECT_EQ(f.S.XMax, 9);
  EXPECT_FALSE(f.S.PenUp);
}

// A width above the limit is drawn as typed, and the limit is applied when the field loses the
// focus. The widths are read after each key stroke, as the redraw is done by then: 9, then 99,
// then 50.
TEST_F(Replay, TypedWidthRedrawsAtOnceAndAgainWhenClamped) {
  TForm1& f = CreateInFileMode();
  dir.Write("log.txt", Log({"15.03.2024 14:03:27", "20000"}));
  StartWith("log.txt");
  f.show();
  QApplication::setActiveWindow(&f);
  std::vector<double> widths;  // the chart width of every pass
  dialogs.onMessage = nullptr;
  f.SpinEditXMax->Edit()->setFocus();
  f.SpinEditXMax->Edit()->selectAll();
  auto typed = [&](const char* keys) {
    QTest::keyClicks(f.SpinEditXMax->Edit(), keys);
    widths.push_back(GrHilf::State().WXMax);
  };
  typed("9");
  typed("9");
  f.SpinOffset->Edit()->setFocus();  // leaving the field clamps 99 to 50
  widths.push_back(GrHilf::State().WXMax);
  EXPECT_EQ(widths, (std::vector<double>{9, 99, 50}));
  EXPECT_EQ(f.SpinEditXMax->Text(), "50");
}

}  // namespace

namespace {

// Hostile logs through the window with its real message boxes on the offscreen screen:
// each row is a file and the boxes the window shows for it.
struct WindowLog {
  const char* what;
  std::string content;  // "" for a FIFO
  // The expected texts in order. The mark {fifo} stands for the file's path, which is known only
  // when the test runs.
  std::vector<std::string> boxes;
};

// The header takes 20 characters and each value 6, which makes 20 + 86400 * 6 = 518,420. The box
// reports 518,419, since the last LF is trimmed.
std::string DayWithLfAlone() {
  std::string text = "15.03.2024 14:03:27\n";
  for (int i = 0; i < 86400; ++i) text += "20000\n";
  return text;
}

// Literals with a NUL are split after \0, because an octal escape would take the digits that
// follow into itself. Their length is passed as well, since a std::string made from the bare
// literal would end at the NUL: 2, 0, NUL, 0 makes 4.
const WindowLog kWindowLogs[] = {
    {"a line of 10 MB",
     "15.03.2024 14:03:27\r\n" + std::string(10 * 1024 * 1024, '7') + "\r\n",
     {"Error in line 2: \n\r" + std::string(200, '7') + "\u2026 (10,485,760 characters)"}},
    {"a day logged with LF alone",
     DayWithLfAlone(),
     {"Error in line 1: \n\r" + DayWithLfAlone().substr(0, 200) + "\u2026 (518,419 characters)"}},
    {"a NUL in a bad line",
     "15.03.2024 14:03:27\r\n" +
         std::string("20\0"
                     "0",
                     4) +
         "\r\n",
     {"Error in line 2: \n\r20\\00"}},
    {"a NUL in a value",
     "15.03.2024 14:03:27\r\n" +
         std::string("2\0"
                     "000",
                     5) +
         "\r\n",
     {"'2\\0000' ist kein gültiger Integerwert"}},
    {"a FIFO", "", {"{fifo} is a FIFO, not a regular file: only regular files can be replayed"}},
};

// GoogleTest finds this by the type's namespace and prints the short name of the row instead of a
// content of up to 10 MB.
void PrintTo(const WindowLog& c, std::ostream* os) {
  *os << c.what;
}

class HostileLogs : public Replay, public ::testing::WithParamInterface<WindowLog> {};

TEST_P(HostileLogs, TheWindowShowsBoxesThatFitTheScreen) {
  const WindowLog& c = GetParam();
  TForm1& f = CreateInFileMode();
  f.show();
  WindowBoxes boxes;
  boxes.file = dir.File("log.txt");
  std::string why;
  if (c.content.empty()) {
    if (!MakeFifo(boxes.file, why)) GTEST_SKIP() << why;
  } else {
    dir.Write("log.txt", c.content);
  }
  plat::SetDialogs(&boxes);
  {
    // Opening a FIFO for reading waits for a writer, which would hang the whole test run. The
    // unblocker covers the click, and its report turns such a wait into a failure.
    FifoUnblocker unblocker(boxes.file);
    f.StartButt->click();
    EXPECT_FALSE(unblocker.Unblocked()) << "the window blocked in opening a FIFO";
  }
  // The dialogs are set for the whole program and boxes is local to this test, so the fixture's
  // own must be back before the next Start and before the test ends.
  plat::SetDialogs(&dialogs);
  ASSERT_EQ(boxes.shown.size(), c.boxes.size());
  for (size_t i = 0; i < c.boxes.size(); ++i) {
    QString expected =
        QString::fromStdString(c.boxes[i]).replace("{fifo}", dir.File("log.txt").c_str());
    EXPECT_EQ(boxes.shown[i].text, expected);
    EXPECT_TRUE(boxes.shown[i].Fits());
  }
  EXPECT_FALSE(f.Replay.PassRunning());
  // The window goes on: the next file is replayed.
  std::filesystem::remove(dir.File("log.txt"));
  // The entry of the same name was removed first, since writing to a FIFO would not produce a
  // regular file.
  dir.Write("log.txt", Log({"15.03.2024 14:03:27", "20000"}));
  StartWith("log.txt");
  EXPECT_FALSE(f.Replay.Busy());
  EXPECT_TRUE(dialogs.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Table, HostileLogs, ::testing::ValuesIn(kWindowLogs), CaseName());

}  // namespace

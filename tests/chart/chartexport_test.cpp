/*
 * Saves a small chart through the export code and checks what reaches the disk, the user and the
 * chart itself. The fixture stands in for the window: it owns the bitmap, the start of the chart
 * and the last chosen name, and its Save method sets the scripted answers before it calls
 * SaveChartImage. The tests then look at the written bytes, the pixels, the recorded dialogs and
 * PenUp. Expected contents are encoded from the live bitmap after the save, so nothing may be
 * drawn between a save and such a comparison.
 */
#include "chart/chartexport.h"

#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "chart/bmpfile.h"
#include "chart/chartframe.h"
#include "platform/datetime.h"
#include "platform/errors.h"
#include "platform/numtext.h"
#include "tests/chart/testsupport.h"
#include "tests/support/pngdecode.h"
#include "tests/support/tempdir.h"

namespace fs = std::filesystem;
using charttest::TextAt;

namespace {

// A file that can't be opened gives an empty vector and no error here; the comparison with the
// expected bytes is what fails then. Binary mode keeps line-end bytes from being translated on
// Windows.
std::vector<uint8_t> ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class SaveChartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetDecimalSeparator('.');
    s.StartDate = plat::EncodeDate(2024, 3, 5);
    s.StartHour = 30;  // a replay offset past midnight: the caption shows the next day
    // StartHour has to be set before this, because the hour labels are drawn from it right away.
    // The image of 400 x 150 leaves the plot columns 30 to 400 and rows 0 to 130.
    chart::SetValues(s.ChartBmp, {0, 2, 49.5, 50.5, s.StartHour}, 400, 150);
    cwd = fs::current_path();
  }
  void TearDown() override { EXPECT_EQ(fs::current_path(), cwd) << "the folder changed"; }

  // Saves with the user choosing `name` (or cancelling) and answering the overwrite
  // question with `yes`.
  void Save(std::optional<std::string> name, bool yes = false) {
    // The answers must be in place before the call, since the dialogs are answered from them while
    // SaveChartImage runs.
    d.choice = name;
    d.answer = yes;
    // An exception from the save passes straight through, so PenUp stays as it was. The error
    // tests rely on that.
    if (chart::SaveChartImage(s.ChartBmp.get(), s.StartDate, s.StartHour, lastName))
      s.PenUp = true;  // as the window does: the next point starts a new line
  }

  TempDir dir;
  charttest::DialogsScope scope;
  // A reference into scope, so scope has to be declared first: members are initialised in the
  // order of their declaration.
  charttest::RecordingDialogs& d = scope.dialogs;
  struct {
    std::unique_ptr<chart::TBitmap> ChartBmp;
    plat::TDateTime StartDate = 0;
    int32_t StartHour = 0;
    bool PenUp = false;  // set when a file was written
  } s;
  // Goes both ways: the dialog offers it, and a confirmed choice replaces it.
  std::string lastName;
  fs::path cwd;
  // StartDate is the 5th; 30 hours are one whole day and 6 hours, which makes it the 6th.
  const std::string caption = "Datum: 06.03.2024";
};

// Only the last extension counts, and only in lower case. A dot in a folder name is no extension,
// and a bare dot at the end stays, so "netz." becomes "netz..bmp".
TEST(ChartFileName, ExtensionOtherThanBmpOrPngGetsBmpAppended) {
  const struct {
    const char* chosen;
    const char* used;
  } cases[] = {
      {"/daten/netz.bmp", "/daten/netz.bmp"},
      {"/daten/netz", "/daten/netz.bmp"},
      {"/daten/netz.BMP", "/daten/netz.BMP.bmp"},
      {"/daten/netz.png", "/daten/netz.png"},
      {"/daten/netz.PNG", "/daten/netz.PNG.bmp"},
      {"/daten/netz.png.txt", "/daten/netz.png.txt.bmp"},
      {"/da.png/netz", "/da.png/netz.bmp"},
      {"/da.ten/netz", "/da.ten/netz.bmp"},
      {"netz.", "netz..bmp"},
      {"netz", "netz.bmp"},
      {"/daten/a.bmp.txt", "/daten/a.bmp.txt.bmp"},
  };
  for (const auto& c : cases) EXPECT_EQ(chart::ChartFileName(c.chosen), c.used) << c.chosen;
}

TEST(ChartFileName, OnlyDotPngIsWrittenAsPng) {
  EXPECT_EQ(chart::FormatOfName("/daten/netz.png"), chart::ImageFormat::Png);
  for (const char* name : {"/daten/netz.bmp", "/daten/netz.PNG.bmp", "/da.png/netz.bmp", "png"})
    EXPECT_EQ(chart::FormatOfName(name), chart::ImageFormat::Bmp) << name;
}

TEST_F(SaveChartTest, NameRuleLandsInTheChosenFolder) {
  const struct {
    const char* chosen;
    const char* written;
  } cases[] = {
      {"netz.bmp", "netz.bmp"}, {"netz", "netz.bmp"},         {"netz.BMP", "netz.BMP.bmp"},
      {"netz.png", "netz.png"}, {"netz.PNG", "netz.PNG.bmp"},
  };
  for (const auto& c : cases) {
    // A fresh folder for each case: "netz.bmp" and "netz" are both written as netz.bmp, and in a
    // shared folder the second would bring up the overwrite question and spoil the file count.
    TempDir folder;
    s.PenUp = false;
    Save(folder.File(c.chosen));
    SCOPED_TRACE(c.chosen);
    const std::vector<uint8_t> written = ReadFile(folder.File(c.written));
    // A PNG is compared by its decoded palette indices, so the check doesn't depend on how the
    // data was compressed. The BMP is compared byte by byte.
    if (chart::FormatOfName(c.written) == chart::ImageFormat::Png)
      EXPECT_EQ(DecodePng({written.begin(), written.end()}).indices, s.ChartBmp->Pixels());
    else
      EXPECT_EQ(written, chart::EncodeBmp4(*s.ChartBmp));
    // Exactly one entry means that neither a helper file nor a second file under the unextended
    // name is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path), fs::directory_iterator()), 1);
    EXPECT_TRUE(s.PenUp);
    EXPECT_TRUE(d.questions.empty());
    // The name is remembered as chosen, not as written: after "netz" it is still "netz", although
    // the file is netz.bmp.
    EXPECT_EQ(lastName, folder.File(c.chosen));
  }
  ASSERT_FALSE(d.fileOptions.empty());
  EXPECT_EQ(d.fileOptions[0].filter, "Bmp|*.bmp|Png|*.png");
  EXPECT_TRUE(d.fileOptions[0].save);
  EXPECT_TRUE(d.messages.empty());
}

TEST_F(SaveChartTest, CaptionIsStampedOnTheChart) {
  Save(dir.File("netz.bmp"));
  const chart::TBitmap& bmp = *s.ChartBmp;
  // Column 32 is just right of the vertical axis, which covers columns 29 and 30.
  EXPECT_TRUE(TextAt(bmp, 32, 5, caption));
  EXPECT_EQ(bmp.Canvas().PenPos().x, 32 + bmp.Canvas().TextWidth(caption));
  EXPECT_EQ(bmp.Canvas().PenPos().y, 5);
  // What was written is the chart with its caption.
  EXPECT_EQ(ReadFile(dir.File("netz.bmp")), chart::EncodeBmp4(bmp));
}

TEST_F(SaveChartTest, TheDialogOffersTheNameChosenLast) {
  Save(dir.File("netz"));
  Save(std::nullopt);
  Save(dir.File("zwei.bmp"));
  // The second dialog is cancelled and so leaves the name alone, which is why the third offers
  // "netz" again.
  EXPECT_EQ(d.offered, (std::vector<std::string>{"", dir.File("netz"), dir.File("netz")}));
  EXPECT_EQ(lastName, dir.File("zwei.bmp"));
}

TEST_F(SaveChartTest, CancelDoesNothing) {
  const std::vector<uint8_t> before = s.ChartBmp->Pixels();
  lastName = dir.File("alt.bmp");
  Save(std::nullopt);
  // The caption is stamped only once a name has been chosen, so a cancelled dialog leaves every
  // pixel as it was.
  EXPECT_EQ(s.ChartBmp->Pixels(), before);
  EXPECT_FALSE(s.PenUp);
  EXPECT_EQ(lastName, dir.File("alt.bmp"));
  EXPECT_TRUE(fs::is_empty(dir.path));
}

TEST_F(SaveChartTest, DeclinedOverwriteRedrawsTheCaptionOnly) {
  Save(dir.File("netz.bmp"));
  const std::vector<uint8_t> first = ReadFile(dir.File("netz.bmp"));
  chart::TBitmap& bmp = *s.ChartBmp;
  bmp.Canvas().MoveTo(0, 100);
  bmp.Canvas().LineTo(300, 100);                                   // new data since the first save
  for (int x = 32; x < 80; ++x) bmp.SetPixel(x, 8, chart::clRed);  // scribbled caption
  s.PenUp = false;

  Save(dir.File("netz.bmp"), false);
  ASSERT_EQ(d.questions.size(), 1u);
  EXPECT_EQ(d.questions[0].caption, "Bestätigung");
  EXPECT_EQ(d.questions[0].text, "Wollen Sie netz.bmp überschreiben?");
  // The chart has gained a line at row 100 since then, so any rewrite would show as a difference
  // here.
  EXPECT_EQ(ReadFile(dir.File("netz.bmp")), first);
  EXPECT_FALSE(s.PenUp);
  EXPECT_TRUE(TextAt(bmp, 32, 5, caption));
  // The next point drawn as a line starts at the caption's end.
  EXPECT_EQ(bmp.Canvas().PenPos().x, 32 + bmp.Canvas().TextWidth(caption));
}

TEST_F(SaveChartTest, AcceptedOverwriteReplacesTheFile) {
  for (const char* name : {"netz.txt", "netz.png"}) {  // written as netz.txt.bmp, netz.png
    SCOPED_TRACE(name);
    // The recorder keeps adding to its list, and the check below expects exactly one question per
    // name.
    d.questions.clear();
    Save(dir.File(name));
    s.ChartBmp->Canvas().MoveTo(0, 100);
    s.ChartBmp->Canvas().LineTo(300, 100);
    s.PenUp = false;
    Save(dir.File(name), true);
    // The question names the file that would be replaced, without its folder: choosing netz.txt
    // asks about netz.txt.bmp.
    const std::string used = chart::ChartFileName(name);
    ASSERT_EQ(d.questions.size(), 1u);
    EXPECT_EQ(d.questions[0].text, "Wollen Sie " + used + " überschreiben?");
    const std::vector<uint8_t> written = ReadFile(dir.File(used));
    if (chart::FormatOfName(used) == chart::ImageFormat::Png)
      EXPECT_EQ(DecodePng({written.begin(), written.end()}).indices, s.ChartBmp->Pixels());
    else
      EXPECT_EQ(written, chart::EncodeBmp4(*s.ChartBmp));
    EXPECT_TRUE(s.PenUp);
  }
}

TEST_F(SaveChartTest, WithoutAChartOnlySaysSo) {
  s.ChartBmp.reset();
  Save(dir.File("netz.bmp"));
  EXPECT_EQ(d.messages, std::vector<std::string>{chart::kNoChartMessage});
  // The missing chart is noticed before the file dialog would open.
  EXPECT_TRUE(d.fileOptions.empty());
  EXPECT_FALSE(s.PenUp);
  EXPECT_TRUE(fs::is_empty(dir.path));
}

TEST_F(SaveChartTest, UncreatableFile) {
  // A folder that already has the file's name can't be opened for writing, just as a file in a
  // missing folder can't.
  fs::create_directory(dir.File("ordner.bmp"));
  const std::string names[] = {dir.File("fehlt/netz.bmp"), dir.File("ordner.bmp"),
                               dir.File("fehlt/netz.png")};
  for (const std::string& name : names) {
    try {
      Save(name, true);
      // ADD_FAILURE lets the loop go on to the next name, where FAIL would leave the test.
      ADD_FAILURE() << "no error for " << name;
    } catch (const plat::EFCreateError& e) {
      EXPECT_EQ(e.Message(), "Datei " + name + " kann nicht erstellt werden");
    }
    EXPECT_FALSE(s.PenUp);
    // The caption is drawn before the file is created, so it is on the chart even when the
    // creation fails.
    EXPECT_TRUE(TextAt(*s.ChartBmp, 32, 5, caption));
  }
  EXPECT_TRUE(d.questions.empty());  // a folder is no file to overwrite
}

TEST_F(SaveChartTest, FullDisk) {
  std::string why;
  const std::string full = testsys::FullDiskFile(why);
  if (full.empty()) GTEST_SKIP() << why;
  for (const char* name : {"voll.bmp", "voll.png"}) {
    SCOPED_TRACE(name);
    d.questions.clear();
    // The link opens like an ordinary file but leads to a place without room. The error therefore
    // comes from writing, not from creating.
    if (!testsys::MakeLink(full, dir.File(name), why)) GTEST_SKIP() << why;
    try {
      Save(dir.File(name), true);
      ADD_FAILURE() << "no error";
    } catch (const plat::EWriteError& e) {
      EXPECT_EQ(e.Message(), "Stream-Write-Fehler");
    }
    // The link counts as an existing file, so the question comes up and Save needs the answer yes
    // to get as far as writing.
    EXPECT_EQ(d.questions.size(), 1u);
    EXPECT_FALSE(s.PenUp);
  }
}

}  // namespace

/*
 * Exercises plat::TextFile against the file system: how lines are split and written, when the
 * buffer goes out, which error numbers misuse and system failures raise, and what is left after a
 * disk fills up. A file gets its name from Assign, is opened with Reset for reading or Rewrite for
 * writing, and is closed by Close, Discard, a new Assign or its destructor. The fixtures share a
 * temporary directory; those for full disks add a path that refuses data or a limit on file size.
 * ErrorOf turns a raised EInOutError into a number to compare.
 */
#include "platform/textfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "platform/errors.h"
#include "platform/numtext.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/tempdir.h"

using plat::EInOutError;
using plat::TextFile;

namespace {

class TextFileTest : public ::testing::Test {
 protected:
  // Eof is asked before each ReadLine, because reading at the end gives "" and no error: without
  // that test an empty file would count as one empty line.
  std::vector<std::string> ReadAll(const std::string& name) {
    TextFile f;
    f.Assign(dir.File(name));
    f.Reset();
    std::vector<std::string> lines;
    while (!f.Eof()) lines.push_back(f.ReadLine());
    f.Close();
    return lines;
  }
  // Gives -1 when the size cannot be had, as for a missing file, so a test for 0 also proves that
  // the file exists.
  long SizeOnDisk(const std::string& name) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(dir.File(name), ec);
    return ec ? -1 : static_cast<long>(size);
  }
  TempDir dir;
};

struct LineCase {
  const char* what;
  // A std::string, not a C string, since some cases hold NUL bytes, which would end the text
  // early.
  std::string bytes;
  // Left empty by the LineStart test, which takes its expected lines from a second reader instead.
  std::vector<std::string> lines;
};

// A CR ends the line and an LF right after it belongs to the same line end; any other LF is text.
// So "x\r\r\n" gives "x" at the first CR and an empty line at the second CR with its LF.
TEST_F(TextFileTest, SplitsLinesAtCarriageReturns) {
  // The LF then comes first in the second block: a reader that forgot the CR between blocks would
  // put it in front of "next".
  const std::string block(4095, 'x');  // puts the CR last in the first read block
  const LineCase cases[] = {
      {"CR LF", "15.03.2024 14:03:27\r\n20000\r\n", {"15.03.2024 14:03:27", "20000"}},
      {"CR alone", "a\rb\r", {"a", "b"}},
      {"LF alone does not end a line", "a\nb\n", {"a\nb\n"}},
      {"empty file", "", {}},
      {"blank last line", "20000\r\n\r\n", {"20000", ""}},
      {"empty line inside", "a\r\n\r\nb", {"a", "", "b"}},
      {"no line end at the end", "a\r\nb", {"a", "b"}},
      {"CR then CR LF", "x\r\r\n", {"x", ""}},
      {"LF before CR LF", "x\n\r\ny", {"x\n", "y"}},
      {"CR LF across read blocks", block + "\r\nnext\r\n", {block, "next"}},
      {"line longer than any buffer", std::string(10000, 'y') + "\r\n", {std::string(10000, 'y')}},
  };
  for (const auto& c : cases) {
    dir.Write("in.txt", c.bytes);
    EXPECT_EQ(ReadAll("in.txt"), c.lines) << c.what;
  }
}

// A line read into a LineStart is the trimmed line, of which only the first bytes are
// kept, and its whole length: whatever the blanks and the read blocks.
TEST_F(TextFileTest, ALineStartKeepsTheTrimmedLinesStartAndItsLength) {
  // 5004 bytes, more than one read block, so trimming has to carry on from block to block. In
  // "blanks inside kept" the length is 2 + 5004 + 2 = 5008, while the text kept is "ab" and six
  // spaces.
  const std::string blanks = std::string(5000, ' ') + std::string(3, '\0') + "\t";
  const LineCase cases[] = {
      {"short lines", "  20000 \r\n15.03.2024 14:03:27\r\n\r\n", {}},
      {"long line", std::string(10000, 'y') + "\r\n", {}},
      {"blanks around a long line, across blocks",
       blanks + std::string(9000, 'z') + blanks + "\r\n",
       {}},
      {"blanks around a short one", blanks + "20000" + blanks + "\r\n", {}},
      {"blanks inside kept", "ab" + blanks + "cd\r\n", {}},
      {"only blanks and NULs", blanks + blanks + "\r\nx", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dir.Write("in.txt", c.bytes);
    // Two readers walk the same file in step: whole reads full lines, which are then trimmed and
    // give the values that bounded must match.
    TextFile whole, bounded;
    whole.Assign(dir.File("in.txt"));
    bounded.Assign(dir.File("in.txt"));
    whole.Reset();
    bounded.Reset();
    // One LineStart serves all lines of a case, so each read must replace what the line before
    // left: the blank third line of the first case has to give length 0.
    plat::LineStart line(8);
    while (!whole.Eof()) {
      // If bounded ends early the test stops here; if it ends late, the check after the loop shows
      // it.
      ASSERT_FALSE(bounded.Eof());
      const std::string trimmed = plat::Trim(whole.ReadLine());
      bounded.ReadLine(line);
      EXPECT_EQ(line.Text(), trimmed.substr(0, 8));
      EXPECT_EQ(line.Length(), trimmed.size());
    }
    EXPECT_TRUE(bounded.Eof());
  }
}

// Reset on an open file goes back to its first line without a new Assign, even after reads beyond
// the end.
TEST_F(TextFileTest, ReadingAtTheEndGivesEmptyLinesAndResetRewinds) {
  dir.Write("in.txt", "20000\r\n");
  TextFile f;
  f.Assign(dir.File("in.txt"));
  f.Reset();
  EXPECT_EQ(f.ReadLine(), "20000");
  EXPECT_TRUE(f.Eof());
  EXPECT_EQ(f.ReadLine(), "");
  EXPECT_EQ(f.ReadLine(), "");
  f.Reset();
  EXPECT_FALSE(f.Eof());
  EXPECT_EQ(f.ReadLine(), "20000");
}

TEST_F(TextFileTest, EmptyFileReadsOneEmptyLine) {
  dir.Write("empty.txt", "");
  TextFile f;
  f.Assign(dir.File("empty.txt"));
  f.Reset();
  EXPECT_TRUE(f.Eof());
  EXPECT_EQ(f.ReadLine(), "");
}

// The new text is 21 + 7 + 1 = 29 bytes, shorter than the old, so anything left of the old would
// show behind it. Write adds no line end, unlike WriteLine.
TEST_F(TextFileTest, WritesLinesWithCrLfAndTruncatesAnExistingFile) {
  dir.Write("log.txt", "old content that is longer than the new one\r\n");
  TextFile f;
  f.Assign(dir.File("log.txt"));
  f.Rewrite();
  EXPECT_TRUE(f.IsOpenForWriting());
  f.WriteLine("15.03.2024 14:03:27");
  f.WriteLine("20000");
  f.Write("x");
  f.Close();
  EXPECT_FALSE(f.IsOpen());
  EXPECT_EQ(dir.Read("log.txt"), "15.03.2024 14:03:27\r\n20000\r\nx");
}

TEST_F(TextFileTest, BufferReachesTheFileOnlyWhenFullOrFlushed) {
  TextFile f(128);
  f.Assign(dir.File("log.txt"));
  f.Rewrite();
  EXPECT_EQ(SizeOnDisk("log.txt"), 0);
  f.WriteLine("15.03.2024 14:03:27");                 // 21 bytes
  for (int i = 0; i < 15; ++i) f.WriteLine("20000");  // 21 + 105 = 126 bytes
  EXPECT_EQ(SizeOnDisk("log.txt"), 0);
  f.Write("1");
  EXPECT_EQ(SizeOnDisk("log.txt"), 0);
  f.Write("23");  // 129 bytes: one full buffer goes out
  EXPECT_EQ(SizeOnDisk("log.txt"), 128);
  f.Flush();
  EXPECT_EQ(SizeOnDisk("log.txt"), 129);
  // Another program sees the flushed text while the log is still open.
  EXPECT_EQ(dir.Read("log.txt").substr(0, 21), "15.03.2024 14:03:27\r\n");
  EXPECT_TRUE(f.IsOpen());
}

// Neither file is closed by hand: the second Assign closes a.txt, and the end of the inner block
// destroys f and so closes b.txt. Both are read after that block, when the buffered lines must
// have been written.
TEST_F(TextFileTest, AssignAndDestructionFlushAnOpenFile) {
  {
    TextFile f;
    f.Assign(dir.File("a.txt"));
    f.Rewrite();
    f.WriteLine("first");
    f.Assign(dir.File("b.txt"));
    EXPECT_FALSE(f.IsOpen());
    EXPECT_EQ(f.Name(), dir.File("b.txt"));
    f.Rewrite();
    f.WriteLine("second");
  }
  EXPECT_EQ(dir.Read("a.txt"), "first\r\n");
  EXPECT_EQ(dir.Read("b.txt"), "second\r\n");
}

TEST_F(TextFileTest, ReadsBackAFullDayOfLines) {
  // One line for each second of a day: with the header 21 + 86400 x 7 = 604821 bytes, so line ends
  // fall at many places in the read blocks.
  const int kLines = 86400;
  TextFile out;
  out.Assign(dir.File("day.txt"));
  out.Rewrite();
  out.WriteLine("15.03.2024 00:00:00");
  for (int i = 0; i < kLines; ++i) out.WriteLine(std::to_string(19000 + i % 2000));
  out.Close();
  auto lines = ReadAll("day.txt");
  ASSERT_EQ(lines.size(), kLines + 1u);
  EXPECT_EQ(lines[0], "15.03.2024 00:00:00");
  // The header is lines[0], so value i is lines[i + 1], on line i + 2 counted from 1. ASSERT stops
  // at the first mismatch instead of reporting thousands.
  for (int i = 0; i < kLines; ++i)
    ASSERT_EQ(lines[i + 1], std::to_string(19000 + i % 2000)) << "line " << i + 2;
}

// Runs `action` and returns the error number it raised, -1 for none.
int ErrorOf(const std::function<void()>& action, std::string* message = nullptr) {
  // Exceptions of other types pass through and fail the test. When nothing is raised, message
  // stays as it was.
  try {
    action();
  } catch (const EInOutError& e) {
    if (message) *message = e.what();
    return e.ErrorCode;
  }
  return -1;
}

// The action gets a closed TextFile and the test's directory; its last call is the one expected to
// raise code with message.
struct ErrorCase {
  const char* what;
  std::function<void(TextFile&, const TempDir&)> action;
  int code;
  const char* message;
};

// Misuse has its own numbers: 103 for a file that is not open, 104 for reading one open for
// writing, 105 for writing one open for reading.
TEST_F(TextFileTest, RaisesTheRunTimesErrorNumbers) {
  const ErrorCase cases[] = {
      {"missing file",
       [](TextFile& f, const TempDir& d) {
         f.Assign(d.File("missing.txt"));
         f.Reset();
       },
       2, "Datei nicht gefunden"},
      {"reading in a missing folder",
       [](TextFile& f, const TempDir& d) {
         f.Assign(d.File("nofolder/x.txt"));
         f.Reset();
       },
       3, "Ungültiger Dateiname"},
      {"creating in a missing folder",
       [](TextFile& f, const TempDir& d) {
         f.Assign(d.File("nofolder/x.txt"));
         f.Rewrite();
       },
       3, "Ungültiger Dateiname"},
      {"reading a folder",
       [](TextFile& f, const TempDir& d) {
         f.Assign(d.path.string());
         f.Reset();
       },
       5, "Dateizugriff verweigert"},
      {"creating over a folder",
       [](TextFile& f, const TempDir& d) {
         f.Assign(d.path.string());
         f.Rewrite();
       },
       5, "Dateizugriff verweigert"},
      {"reading a closed file", [](TextFile& f, const TempDir&) { f.ReadLine(); }, 103,
       "E/A-Fehler 103"},
      {"end test on a closed file", [](TextFile& f, const TempDir&) { f.Eof(); }, 103,
       "E/A-Fehler 103"},
      {"writing a closed file", [](TextFile& f, const TempDir&) { f.WriteLine("20000"); }, 103,
       "E/A-Fehler 103"},
      {"flushing a closed file", [](TextFile& f, const TempDir&) { f.Flush(); }, 103,
       "E/A-Fehler 103"},
      {"closing a closed file", [](TextFile& f, const TempDir&) { f.Close(); }, 103,
       "E/A-Fehler 103"},
      {"reading a file open for writing",
       [](TextFile& f, const TempDir& d) {
         f.Assign(d.File("out.txt"));
         f.Rewrite();
         f.ReadLine();
       },
       104, "E/A-Fehler 104"},
      {"end test on a file open for writing",
       [](TextFile& f, const TempDir& d) {
         f.Assign(d.File("out.txt"));
         f.Rewrite();
         f.Eof();
       },
       104, "E/A-Fehler 104"},
      {"writing a file open for reading",
       [](TextFile& f, const TempDir& d) {
         d.Write("in.txt", "x\r\n");
         f.Assign(d.File("in.txt"));
         f.Reset();
         f.WriteLine("20000");
       },
       105, "E/A-Fehler 105"},
  };
  for (const auto& c : cases) {
    // A fresh file for each case, since the 103 cases rely on one that was never opened.
    TextFile f;
    std::string message;
    EXPECT_EQ(ErrorOf([&] { c.action(f, dir); }, &message), c.code) << c.what;
    EXPECT_EQ(message, c.message) << c.what;
  }
}

// The file at full can be opened but takes no data. An empty path means there is none here, and
// skipping in SetUp keeps the test body from running.
class FullDiskTest : public TextFileTest {
 protected:
  void SetUp() override {
    std::string why;
    full = testsys::FullDiskFile(why);
    if (full.empty()) GTEST_SKIP() << why;
  }
  std::string full;
};

TEST_F(FullDiskTest, WritingGives101) {
  const struct {
    const char* what;
    std::function<void(TextFile&)> write;
  } cases[] = {
      {"flushing",
       [](TextFile& f) {
         f.WriteLine("20000");
         f.Flush();
       }},
      {"a full buffer", [](TextFile& f) { f.Write(std::string(128, '1')); }},
  };
  for (const auto& c : cases) {
    // Text that could not be written is still held when f is destroyed, so the destructor meets
    // the full disk again. It must keep that error to itself: an exception leaving it would end
    // the program.
    TextFile f;
    f.Assign(full);
    f.Rewrite();
    std::string message;
    EXPECT_EQ(ErrorOf([&] { c.write(f); }, &message), 101) << c.what;
    EXPECT_EQ(message, "Zu wenig Speicherplatz") << c.what;
  }
}

TEST_F(TextFileTest, CreatingInAFolderWithoutWriteAccessGives5) {
  std::string folder = dir.UnwritableFolder();
  if (folder.empty()) GTEST_SKIP() << "no folder here refuses new files";
  TextFile f;
  f.Assign(folder + "/NetzLog_20240315_140327.txt");
  std::string message;
  EXPECT_EQ(ErrorOf([&] { f.Rewrite(); }, &message), 5);
  EXPECT_EQ(message, "Dateizugriff verweigert");
  EXPECT_FALSE(f.IsOpen());
}

// The second Flush fails only if the first kept the line; with an empty buffer there would be
// nothing to write. Close reports 101 as well but still lets go of the file, which the 103 from
// the calls after it proves.
TEST_F(FullDiskTest, UnwrittenTextIsKeptAndCloseStillReleasesTheFile) {
  TextFile f;
  f.Assign(full);
  f.Rewrite();
  f.WriteLine("20000");
  EXPECT_EQ(ErrorOf([&] { f.Flush(); }), 101);
  EXPECT_TRUE(f.IsOpen());
  EXPECT_EQ(ErrorOf([&] { f.Flush(); }), 101) << "the unwritten line was dropped";
  EXPECT_EQ(ErrorOf([&] { f.Close(); }), 101);
  EXPECT_FALSE(f.IsOpen());
  EXPECT_EQ(ErrorOf([&] { f.Close(); }), 103);
  EXPECT_EQ(ErrorOf([&] { f.WriteLine("20000"); }), 103);
}

// A disk that fills while lines are written: whichever line meets the full buffer, the
// file never holds part of a line once the rest could not be written.
class FullDisk : public TextFileTest {
 protected:
  void SetUp() override {
    std::string why;
    if (!FileSizeLimit::Available(why)) GTEST_SKIP() << why;
  }
  FileSizeLimit limit;
  // The size is set here because the limits in the tests are chosen around a buffer of 128 bytes.
  TextFile f{128};
  std::string expected;  // every line taken

  void Open() {
    f.Assign(dir.File("log.txt"));
    f.Rewrite();
    Line("15.03.2024 14:03:27");
  }
  // The line joins expected even when WriteLine raises 101, since the file object keeps it whole
  // for a later try. A caller that wrote it again would get it twice.
  void Line(const std::string& text) {
    expected += text + "\r\n";
    int error = ErrorOf([&] { f.WriteLine(text); });
    EXPECT_TRUE(error == -1 || error == 101) << error;
  }
};

TEST_F(FullDisk, AFailedWriteKeepsItsLineWhole) {
  // The limits lie around one buffer of 128 bytes: 28 short, one short, an exact fit, and two
  // bytes into the second buffer.
  for (size_t at : {100u, 127u, 128u, 130u}) {
    SCOPED_TRACE(at);
    expected.clear();
    limit.Set(at);  // the first full buffer is written part-way, or not at all
    Open();
    // Enough lines to fill the buffer again while the disk is still full.
    for (int i = 0; i < 50; ++i) Line(std::to_string(20000 + i));
    EXPECT_EQ(ErrorOf([&] { f.Flush(); }), 101);
    // With room again, one Flush must write all that was held back, going on from the byte where
    // the disk filled up. The extra line then shows that normal writing works again.
    limit.Lift();
    f.Flush();
    Line("19999");
    f.Close();
    EXPECT_EQ(dir.Read("log.txt"), expected);
  }
}

TEST_F(FullDisk, DiscardCutsBackToTheLastWholeLine) {
  limit.Set(100);
  Open();
  for (int i = 0; i < 20; ++i) Line(std::to_string(20000 + i));  // 21 + 140 bytes
  // The header and 11 lines make 21 + 11 x 7 = 98 bytes. The other 2 of the 100 bytes that fitted
  // belong to the twelfth line and are cut off, so 20 - 11 = 9 lines are lost.
  int dropped = f.Discard();
  EXPECT_FALSE(f.IsOpen());
  std::string kept = dir.Read("log.txt");
  EXPECT_EQ(kept, expected.substr(0, 98)) << "the header and 11 lines; the 12th was cut";
  EXPECT_EQ(dropped, 9);
  EXPECT_EQ(ErrorOf([&] { f.Close(); }), 103);
  // Unlike Close, Discard on a closed file raises nothing.
  EXPECT_EQ(f.Discard(), 0);
}

TEST_F(TextFileTest, SyncWritesTheBufferFirst) {
  TextFile f;
  f.Assign(dir.File("log.txt"));
  f.Rewrite();
  f.WriteLine("20000");
  f.Sync();
  EXPECT_EQ(SizeOnDisk("log.txt"), 7);
  f.Assign("/dev/full");  // a device: nothing to put on a disk, but the flush fails
  f.Rewrite();
  f.WriteLine("20000");
  EXPECT_EQ(ErrorOf([&] { f.Sync(); }), 101);
}

// The file is first opened with success, so that a handle left over from in.txt would show:
// ReadLine would then give "x" instead of raising 103.
TEST_F(TextFileTest, FailedOpenLeavesTheFileClosed) {
  dir.Write("in.txt", "x\r\n");
  TextFile f;
  f.Assign(dir.File("in.txt"));
  f.Reset();
  f.Assign(dir.File("missing.txt"));
  EXPECT_EQ(ErrorOf([&] { f.Reset(); }), 2);
  EXPECT_FALSE(f.IsOpen());
  EXPECT_EQ(ErrorOf([&] { f.ReadLine(); }), 103);
}

TEST_F(TextFileTest, FlushOfAFileOpenForReadingDoesNothing) {
  dir.Write("in.txt", "a\r\nb\r\n");
  TextFile f;
  f.Assign(dir.File("in.txt"));
  f.Reset();
  EXPECT_EQ(f.ReadLine(), "a");
  // If Flush dropped text already read ahead, the next line would be lost.
  f.Flush();
  EXPECT_EQ(f.ReadLine(), "b");
}

}  // namespace

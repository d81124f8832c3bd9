// tavrolin-tool's commands on real log files in a temporary folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "chart/bmpfile.h"
#include "platform/errors.h"
#include "platform/numtext.h"
#include "tests/cli/toolrun.h"
#include "tests/support/fifo.h"
#include "tests/support/pngdecode.h"
#include "tests/support/tempdir.h"
#include "tools/cli/console.h"

#ifndef _WIN32
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>
#endif

namespace fs = std::filesystem;

namespace {

// Lines joined with CR LF after every line, as the live log writes them.
std::string Log(std::initializer_list<std::string> lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  return text;
}

// The colour index of every pixel of a 4-bit BMP, rows from the top.
std::vector<uint8_t> BmpIndices(const std::string& b) {
  // Numbers in a BMP are little-endian. Each char passes through uint8_t first: where char is
  // signed, a byte such as 0xF8 would otherwise widen to a negative number and fill the higher
  // bits.
  auto u32 = [&](size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 |
           uint32_t(uint8_t(b[at + 2])) << 16 | uint32_t(uint8_t(b[at + 3])) << 24;
  };
  // A BMP has its width at byte 18, its height at byte 22 and the offset of its pixels at byte 10.
  const int w = int(u32(18)), h = int(u32(22));
  // Rows are padded to 4 bytes: 1100 pixels are 4400 bits, (4400 + 31) / 32 = 138 words or 552
  // bytes, 550 of them pixels.
  const size_t stride = (size_t(w) * 4 + 31) / 32 * 4;
  std::vector<uint8_t> px;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Rows are stored bottom first, so row y from the top is stored row h - 1 - y. In each byte
      // the left pixel has the high four bits.
      const uint8_t byte = uint8_t(b[u32(10) + size_t(h - 1 - y) * stride + size_t(x / 2)]);
      px.push_back(x % 2 ? byte & 0x0F : byte >> 4);
    }
  return px;
}

// Calls the tool on files in a folder of its own. Decimal separator and language are set for each
// test, because whole messages and numbers are compared as text.
class Tool : public ::testing::Test {
 protected:
  Tool() {
    plat::SetDecimalSeparator('.');
    plat::UseEnglishMessages();  // as the program does
  }
  std::string Put(const std::string& name, const std::string& content) {
    dir.Write(name, content);
    return dir.File(name);
  }
  bool Exists(const std::string& name) const { return fs::exists(dir.File(name)); }
  TempDir dir;
};

// The system's own text for a missing file, as the tool gives it.
const std::string kNoSuchFile = std::system_category().message(2);

// Six values and no wrong line, so a successful run on this log has no bad line to report.
const std::string kHeaderLog =
    Log({"15.03.2024 14:03:27", "20000", "20010", "19990", "20000", "19980", "20000"});

TEST_F(Tool, PngHoldsTheBmpsPixels) {
  const std::string log = Put("log.txt", kHeaderLog);
  ASSERT_EQ(RunTool({"render", log, "-o", dir.File("c.bmp")}).status, 0);
  ASSERT_EQ(RunTool({"render", log, "-o", dir.File("c.png")}).status, 0);
  const std::string bmp = dir.Read("c.bmp");
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  const DecodedPng png = DecodePng(dir.Read("c.png"));
  ASSERT_TRUE(png.ok);
  EXPECT_EQ(png.width, 1100);
  EXPECT_EQ(png.height, 562);
  EXPECT_EQ(png.palette.size(), 16u);
  // Both sides are one palette index a pixel, rows from the top, so the two formats compare
  // directly.
  EXPECT_EQ(png.indices, BmpIndices(bmp));
}

TEST_F(Tool, LogWithoutHeaderNeedsItsStart) {
  const std::string withHeader = Put("header.txt", kHeaderLog);
  // Cuts off the header with its line end; the six values stay the same.
  const std::string raw = Put("raw.txt", kHeaderLog.substr(kHeaderLog.find('\n') + 1));
  ToolRun without = RunTool({"render", raw, "-o", dir.File("raw.bmp")});
  EXPECT_EQ(without.status, 1);
  EXPECT_EQ(without.err, raw + ": " + cli::kNoStartMessage + "\n");
  // A refused log must not leave an image behind, not even an empty one.
  EXPECT_FALSE(Exists("raw.bmp"));

  // Given the header's start, the same values make the same image.
  ToolRun with =
      RunTool({"render", raw, "-o", dir.File("raw.bmp"), "--start", "15.03.2024 14:03:27"});
  EXPECT_EQ(with.status, 0);
  EXPECT_EQ(with.err, "");
  ASSERT_EQ(RunTool({"render", withHeader, "-o", dir.File("header.bmp")}).status, 0);
  EXPECT_EQ(dir.Read("raw.bmp"), dir.Read("header.bmp"));

  // A header always wins over --start.
  ASSERT_EQ(RunTool({"render", withHeader, "-o", dir.File("h2.bmp"), "--start=01.01.2020 03:00:00"})
                .status,
            0);
  EXPECT_EQ(dir.Read("h2.bmp"), dir.Read("header.bmp"));
  // stats and csv read such a log the same way.
  EXPECT_EQ(RunTool({"stats", raw}).status, 1);
  EXPECT_EQ(RunTool({"csv", raw, "--start", "15.03.2024 14:03:27"}).out,
            RunTool({"csv", withHeader}).out);
}

TEST_F(Tool, BadLinesAreReportedAndTheImageIsStillWritten) {
  const std::string log = Put(
      "log.txt", Log({"15.03.2024 14:03:27", "20000", "1234", "20000", "", "  20000 ", "200001"}));
  ToolRun r = RunTool({"render", log, "-o", dir.File("c.png")});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, log + ": Error in line 3: 1234\n" + log + ": Error in line 5: \n" + log +
                       ": Error in line 7: 200001\n");
  EXPECT_TRUE(Exists("c.png"));
  EXPECT_EQ(RunTool({"stats", log}).err, r.err);
  EXPECT_EQ(RunTool({"csv", log}).err, r.err);
}

TEST_F(Tool, ValueThatIsNoNumberEndsThatLog) {
  // Both values have the right length and so get past the check that catches lines such as 1234.
  // The first fails when it is turned into a number, the second is the number 0 and fails when the
  // frequency is computed from it.
  const struct {
    const char* value;
    const char* message;
  } cases[] = {
      {"12a45", "'12a45' is not a valid integer value"},
      {"00000", "Floating point division by zero"},
  };
  const std::string good = Put("good.txt", kHeaderLog);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const std::string bad = Put("bad.txt", Log({"15.03.2024 14:03:27", "20000", c.value, "20000"}));
    // Starts each case with an empty folder; otherwise good.png of the case before would satisfy
    // the check below.
    fs::remove_all(dir.File("out"));
    fs::create_directory(dir.File("out"));
    // The bad log comes first, so good.png proves that the run went on after the error.
    ToolRun r = RunTool({"render", bad, good, "-o", dir.File("out") + "/"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, bad + ": " + c.message + "\n");
    EXPECT_FALSE(Exists("out/bad.png"));
    EXPECT_TRUE(Exists("out/good.png"));  // the other logs go on

    ToolRun stats = RunTool({"stats", bad, good});
    EXPECT_EQ(stats.status, 1);
    EXPECT_EQ(stats.err, bad + ": " + c.message + "\n");
    EXPECT_EQ(stats.out.find("bad.txt"), std::string::npos);
    EXPECT_NE(stats.out.find("good.txt"), std::string::npos);

    // csv is an analysis: the line leaves its second without a value and csv goes on.
    ToolRun csv = RunTool({"csv", "--utc-offset", "+01:00", bad});
    EXPECT_EQ(csv.status, 0);
    EXPECT_EQ(csv.out,
              "time,period_us,frequency_hz\n2024-03-15T14:03:27+01:00,20000,50\n"
              "2024-03-15T14:03:29+01:00,20000,50\n");
    EXPECT_EQ(csv.err, bad + ": Error in line 3: " + c.value + " is no period above 0\n");
  }
}

// A FIFO would wait for a writer and a device may never end: every command refuses them
// as the window does, and goes on with the other logs.
TEST_F(Tool, LogsThatAreNoRegularFilesAreRefused) {
  std::vector<std::string> paths = {testsys::NullDevice()};
  std::string why;
  // Where no FIFO can be made the test goes on with the null device alone.
  if (MakeFifo(dir.File("fifo"), why)) paths.push_back(dir.File("fifo"));
  const FifoUnblocker guard(dir.File("fifo"));
  const std::string good = Put("good.txt", kHeaderLog);
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    const std::vector<std::vector<std::string>> commands = {
        {"render", path, good, "-o", dir.File("") + "/"}, {"stats", path, good}, {"csv", path}};
    for (const auto& command : commands) {
      SCOPED_TRACE(command[0]);
      ToolRun r = RunTool(command);
      EXPECT_EQ(r.status, 1);
      // The path stands there twice: as the prefix of every message about a log, and as the start
      // of the error's own text.
      EXPECT_NE(r.err.find(path + ": " + path + " is a "), std::string::npos) << r.err;
      EXPECT_NE(r.err.find("not a regular file"), std::string::npos) << r.err;
    }
  }
  EXPECT_FALSE(guard.Unblocked());
}

// Glitches far beyond the range (1 MHz, twice running, which the gate takes as the second
// is close to the first) are drawn toward a point beyond the image, at any size.
TEST_F(Tool, GlitchesFarBeyondTheRangeAreDrawn) {
  const std::string log =
      Put("log.txt",
          Log({"15.03.2024 14:03:27", "20000", "00001", "00001", "20000", "99999", "99999"}));
  for (const char* size : {"1100x562", "1100x2200", "1920x1080"}) {
    SCOPED_TRACE(size);
    const ToolRun r = RunTool({"render", log, "-o", dir.File("c.bmp"), "--ymin", "49.9", "--ymax",
                               "50.1", "--size", size});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(Exists("c.bmp"));
  }
}

TEST_F(Tool, ErrorsThatEndAPassInTheWindowEndTheLog) {
  const std::string log = Put("log.txt", kHeaderLog);
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"render", dir.File("none.txt"), "-o", dir.File("c.bmp")},
       dir.File("none.txt") + ": " + kNoSuchFile},
      // A range this narrow puts the tolerance lines beyond 32 bits.
      {{"render", log, "-o", dir.File("c.bmp"), "--ymin", "50", "--ymax", "50.000000001"},
       log + ": Range check error"},
      {{"render", log, "-o", dir.File("kein/c.bmp")},
       log + ": Cannot create file " + dir.File("kein/c.bmp")},
  };
  for (const auto& c : cases) {
    ToolRun r = RunTool(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.message + "\n");
  }
  EXPECT_FALSE(Exists("c.bmp"));
}

// Five values by hand: 50, 49.975012, 50.025013, 49.751244, 50 Hz; a 4-character line
// between them is no value. Mean 49.950254; deviations .049746, .024758, .074759,
// -.199010, .049746, their squares' mean .0101514, root .100753. Outside 49.98-50.02:
// the 2nd, 3rd and 4th; outside 49.8-50.2: the 4th. Largest step 50.025013 - 49.751244.
const std::string kFiveValues =
    Log({"15.03.2024 23:59:58", "20000", "20010", "abcd", "19990", "20100", "20000"});

TEST_F(Tool, StatsOfASmallLogByHand) {
  const std::string log = Put("five.txt", kFiveValues);
  ToolRun r = RunTool({"stats", "--csv", "--utc-offset", "+01:00", log});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "file,start,end,values,min_hz,max_hz,mean_hz,stddev_hz,outside_49.98-50.02_s,"
            "outside_49.8-50.2_s,max_step_hz\n" +
                log +
                ",2024-03-15T23:59:58+01:00,2024-03-16T00:00:03+01:00,5,49.751244,50.025013,"
                "49.950254,0.100753,3,1,0.273769\n");
  EXPECT_EQ(r.err, log + ": Error in line 4: abcd\n");
}

// The span of a log as the time line has it: the first value's second to the last one's
// + 1 s, with the offset; by the log's time marks where it has them.
TEST_F(Tool, StatsSpanAsTheTimeLinePlacesIt) {
  const struct {
    const char* header;
    int values;
    const char* marks;  // the mark lines, or nullptr for no marks file
    const char* start;
    const char* end;
  } cases[] = {
      {"15.03.2024 23:59:59", 1, nullptr, "2024-03-15T23:59:59+01:00", "2024-03-16T00:00:00+01:00"},
      {"15.03.2024 09:59:59", 1, nullptr, "2024-03-15T09:59:59+01:00", "2024-03-15T10:00:00+01:00"},
      {"31.12.2023 23:59:58", 2, nullptr, "2023-12-31T23:59:58+01:00", "2024-01-01T00:00:00+01:00"},
      {"15.03.2024 10:00:00", 0, nullptr, "2024-03-15T10:00:00+01:00", "2024-03-15T10:00:00+01:00"},
      {"15.03.2024 10:00:00", 3,
       "1 2024-03-15T10:00:00.500+01:00\n3 2024-03-15T11:00:07.250+02:00\n",
       "2024-03-15T10:00:00+01:00", "2024-03-15T10:00:08+01:00"},
      {"15.03.2024 10:00:00", 2, "2 2024-03-15T10:00:30.000+01:00\n", "2024-03-15T10:00:00+01:00",
       "2024-03-15T10:00:31+01:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.header) + (c.marks ? " with marks" : ""));
    std::string text = Log({c.header});
    for (int i = 0; i < c.values; ++i) text += Log({"20000"});
    const std::string log = Put("NetzLog.txt", text);
    std::filesystem::remove(dir.File("NetzLog.marks"));
    if (c.marks) Put("NetzLog.marks", std::string("tavrolin-marks 1\n") + c.marks);
    const ToolRun r = RunTool({"stats", "--csv", "--utc-offset", "+01:00", log});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string row = r.out.substr(r.out.find('\n') + 1);
    const std::string span =
        log + "," + c.start + "," + c.end + "," + std::to_string(c.values) + ",";
    EXPECT_EQ(row.substr(0, span.size()), span);
  }
  // A damaged marks file is told with its line; the marks before count.
  Put("NetzLog.txt", Log({"15.03.2024 10:00:00", "20000", "20000"}));
  Put("NetzLog.marks", "tavrolin-marks 1\n1 2024-03-15T10:00:05.000+01:00\n2 x\n");
  const ToolRun r = RunTool({"stats", "--utc-offset", "+01:00", dir.File("NetzLog.txt")});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, dir.File("NetzLog.marks") +
                       ": line 3: \"x\" is no time (yyyy-mm-ddThh:mm:ss.mmm+hh:mm): the marks "
                       "from here on are not used\n");
  EXPECT_NE(r.out.find("2024-03-15T10:00:05+01:00  2024-03-15T10:00:07+01:00"), std::string::npos)
      << r.out;
}

TEST_F(Tool, StatsTableIsAlignedOneRowPerLog) {
  const std::string five = Put("five.txt", kFiveValues);
  const std::string empty = Put("empty.txt", Log({"01.01.2024 00:00:00"}));
  ToolRun r = RunTool({"stats", "--utc-offset", "+01:00", five, empty});
  EXPECT_EQ(r.status, 0);
  std::vector<std::string> lines;
  for (size_t at = 0, nl; (nl = r.out.find('\n', at)) != std::string::npos; at = nl + 1)
    lines.push_back(r.out.substr(at, nl - at));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].rfind("file", 0), 0u);
  const size_t start = lines[0].find("start");
  EXPECT_EQ(lines[1].rfind(five, 0), 0u);
  EXPECT_EQ(lines[1].substr(start, 52), "2024-03-15T23:59:58+01:00  2024-03-16T00:00:03+01:00");
  // Numbers stand right-aligned under their titles.
  const size_t valuesEnd = lines[0].find("values") + 6;
  EXPECT_EQ(lines[1].substr(valuesEnd - 1, 1), "5");
  EXPECT_EQ(lines[2].substr(valuesEnd - 1, 1), "0");
  const size_t stepEnd = lines[0].size();
  EXPECT_EQ(lines[1].size(), stepEnd);
  EXPECT_EQ(lines[1].substr(stepEnd - 8), "0.273769");
  // A log without values has its span and counts, no range.
  EXPECT_EQ(lines[2].substr(start, 52), "2024-01-01T00:00:00+01:00  2024-01-01T00:00:00+01:00");
  EXPECT_EQ(lines[2].find("50."), std::string::npos);
}

TEST_F(Tool, CsvTimesRunOnAcrossMidnight) {
  // The times cross the end of a day, of a year, of an hour and of 28 February in a leap year.
  // Each list has four seconds, one for each line of the right length in the log below.
  const struct {
    const char* header;
    std::vector<std::string> times;
  } cases[] = {
      {"15.03.2024 23:59:58",
       {"2024-03-15T23:59:58", "2024-03-15T23:59:59", "2024-03-16T00:00:00",
        "2024-03-16T00:00:01"}},
      {"31.12.2023 23:59:59",
       {"2023-12-31T23:59:59", "2024-01-01T00:00:00", "2024-01-01T00:00:01",
        "2024-01-01T00:00:02"}},
      {"15.03.2024 09:59:58",
       {"2024-03-15T09:59:58", "2024-03-15T09:59:59", "2024-03-15T10:00:00",
        "2024-03-15T10:00:01"}},
      {"28.02.2024 23:59:59",
       {"2024-02-28T23:59:59", "2024-02-29T00:00:00", "2024-02-29T00:00:01",
        "2024-02-29T00:00:02"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header);
    // A wrong line between the values takes no time.
    const std::string log = Put("log.txt", Log({c.header, "20000", "", "19990", "-2000", "00500"}));
    ToolRun r = RunTool({"csv", "--utc-offset", "+01:00", log});
    EXPECT_EQ(r.status, 0);
    // -2000 is no period above 0: its second has no value and no line.
    EXPECT_EQ(r.out, "time,period_us,frequency_hz\n" + c.times[0] + "+01:00,20000,50\n" +
                         c.times[1] + "+01:00,19990,50.02501250625313\n" + c.times[3] +
                         "+01:00,500,2000\n");
    EXPECT_EQ(r.err, log + ": Error in line 3: \n" + log +
                         ": Error in line 5: -2000 is no period above 0\n");
  }
}

// Lines are counted from the file's first, header or not.
TEST_F(Tool, BadLinesAreNumberedAsInTheFile) {
  const struct {
    std::string log;
    const char* line;
  } cases[] = {
      {Log({"15.03.2024 14:03:27", "20000", "1234"}), "3"},
      {Log({"20000", "1234"}), "2"},
      {Log({"1234", "20000"}), "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.log);
    const std::string log = Put("log.txt", c.log);
    ToolRun r = RunTool({"stats", log, "--start", "15.03.2024 14:03:27"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, log + ": Error in line " + c.line + ": 1234\n");
  }
}

// Each period gets its own frequency, also periods that differ in a single high bit.
TEST_F(Tool, CsvGivesEachPeriodItsOwnFrequency) {
  // 19990, 21014 and 18966 are 1024 apart and all leave 534 when divided by 1024, so a table
  // indexed by the low ten bits would mix them up. 19990 comes twice, the second time after 21014,
  // to show that its frequency is still its own.
  const std::string log =
      Put("log.txt", Log({"15.03.2024 14:03:27", "19990", "21014", "19990", "18966", "20000"}));
  ToolRun r = RunTool({"csv", log});
  EXPECT_EQ(r.status, 0);
  std::string periods;  // the columns after the time
  // at stands on the line feed before a row. From there the first comma ends the time, and the
  // text from that comma through the row's own line feed is kept. Starting at the first line feed
  // skips the title line.
  for (size_t at = r.out.find('\n'); at + 1 < r.out.size(); at = r.out.find('\n', at + 1))
    periods +=
        r.out.substr(r.out.find(',', at), r.out.find('\n', at + 1) - r.out.find(',', at) + 1);
  EXPECT_EQ(periods,
            ",19990,50.02501250625313\n"
            ",21014,47.587322737222806\n"
            ",19990,50.02501250625313\n"
            ",18966,52.72593061267531\n"
            ",20000,50\n")
      << r.out;
}

// Results that cannot be written are a failure, not a success.
TEST_F(Tool, OutputThatCannotBeWrittenFails) {
  std::string why;
  const std::string full = testsys::FullDiskFile(why);
  // An empty path means there is no such file to test with, and why holds the reason.
  if (full.empty()) GTEST_SKIP() << why;
  const std::string log = Put("log.txt", kHeaderLog);
  for (const char* command : {"stats", "csv"}) {
    SCOPED_TRACE(command);
    std::FILE* out = std::fopen(full.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::FILE* err = std::fopen(dir.File("err").c_str(), "wb+");
    // cli::Run is called directly because out must be the file that cannot be written. An output
    // this short may stay in the stream's buffer until it is flushed, so the failure need not show
    // in the single writes.
    EXPECT_EQ(cli::Run({command, log}, out, err), 1);
    std::fclose(out);
    std::fclose(err);
  }
}

// What a log holds reaches the terminal as text: a byte that a terminal takes for a
// command (ESC, BEL, a C1 control, a byte that is no UTF-8) is shown as its code.
TEST_F(Tool, ALogsBytesReachTheTerminalAsText) {
  // A control byte at either end is trimmed as a blank: one inside the line.
  const std::string hostile = "x\x1b]2;pwned\x07\x1b[31mRED \xc2\x9b \xff \xc3\xa4";
  const std::string shown = "x\\x1b]2;pwned\\x07\\x1b[31mRED \\xc2\\x9b \\xff \xc3\xa4";
  const std::string log = Put("log.txt", Log({"15.03.2024 14:03:27", "20000", hostile, "20000"}));
  for (const auto& command :
       std::vector<std::vector<std::string>>{{"render", log, "-o", dir.File("c.png")},
                                             {"stats", log},
                                             {"csv", log},
                                             {"gridtime", log}}) {
    SCOPED_TRACE(command[0]);
    const ToolRun r = RunTool(command);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, log + ": Error in line 3: " + shown + "\n");
  }
}

// Of a damaged log's messages the first hundred are shown, then how many more there
// were; an error that ends the log still says why.
TEST_F(Tool, AfterAHundredMessagesALogsRestIsCounted) {
  std::vector<std::string> lines = {"15.03.2024 14:03:27"};
  for (int i = 0; i < 300; ++i) lines.push_back(i % 2 ? "bad" : "20000");  // 150 bad
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  const std::string log = Put("log.txt", text);
  const std::string ended = Put("ended.txt", text + "12a45\r\n");
  const struct {
    std::vector<std::string> args;
    int status;
    std::string last;
  } cases[] = {
      {{"render", log, "-o", dir.File("c.png")}, 0, ""},
      {{"stats", log}, 0, ""},
      {{"gridtime", log}, 0, ""},
      {{"csv", log}, 0, ""},
      {{"render", ended, "-o", dir.File("e.png")},
       1,
       ended + ": '12a45' is not a valid integer value\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const ToolRun r = RunTool(c.args);
    EXPECT_EQ(r.status, c.status);
    const std::string& file = c.args[1];
    std::string want;
    for (int i = 0; i < 100; ++i)
      want += file + ": Error in line " + std::to_string(2 * i + 3) + ": bad\n";
    want += file + ": 50 more messages about this log are not shown\n" + c.last;
    EXPECT_EQ(r.err, want);
  }
}

// An image onto a full disk: one message naming the image and the system's reason.
TEST_F(Tool, AnImageOntoAFullDiskNamesItsReason) {
  std::string why;
  const std::string full = testsys::FullDiskFile(why);
  if (full.empty()) GTEST_SKIP() << why;
  if (!testsys::MakeLink(full, dir.File("c.bmp"), why)) GTEST_SKIP() << why;
  const std::string log = Put("log.txt", kHeaderLog);
  ToolRun r = RunTool({"render", log, "-o", dir.File("c.bmp")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, log + ": the image " + dir.File("c.bmp") +
                       " cannot be written: " + std::strerror(ENOSPC) + "\n");
}

TEST_F(Tool, SeveralLogsIntoAFolder) {
  const std::string a = Put("NetzLog_a.txt", kHeaderLog), b = Put("NetzLog_b.log", kHeaderLog);
  // Without a slash at the end the output counts as a folder because it exists. The images take
  // the logs' names with .txt or .log replaced, and are PNG unless --format says otherwise.
  fs::create_directory(dir.File("bilder"));
  EXPECT_EQ(RunTool({"render", a, b, "-o", dir.File("bilder")}).status, 0);
  EXPECT_TRUE(DecodePng(dir.Read("bilder/NetzLog_a.png")).ok);
  EXPECT_TRUE(DecodePng(dir.Read("bilder/NetzLog_b.png")).ok);
  EXPECT_EQ(RunTool({"render", a, "--format", "bmp", "-o", dir.File("bilder") + "/"}).status, 0);
  EXPECT_EQ(dir.Read("bilder/NetzLog_a.bmp").substr(0, 2), "BM");
}

// -o DIR/ names a folder: one that is not there is made, with its parents; one that
// cannot be made is said once, not once per log.
TEST_F(Tool, RenderMakesTheFolderOfItsImages) {
  const std::string a = Put("NetzLog_a.txt", kHeaderLog), b = Put("NetzLog_b.txt", kHeaderLog);
  ToolRun made = RunTool({"render", a, b, "-o", dir.File("neu/bilder") + "/"});
  EXPECT_EQ(made.status, 0);
  EXPECT_EQ(made.err, "");
  EXPECT_TRUE(DecodePng(dir.Read("neu/bilder/NetzLog_a.png")).ok);
  EXPECT_TRUE(DecodePng(dir.Read("neu/bilder/NetzLog_b.png")).ok);

  const std::string inTheWay = dir.File("NetzLog_a.txt/bilder") + "/";
  ToolRun failed = RunTool({"render", a, b, "-o", inTheWay});
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.err.rfind(inTheWay + ": the folder cannot be made: ", 0), 0u) << failed.err;
  EXPECT_EQ(std::count(failed.err.begin(), failed.err.end(), '\n'), 1) << failed.err;
  EXPECT_EQ(dir.Read("NetzLog_a.txt"), kHeaderLog);
}

// Whatever name leads to it, a log is never replaced by its image: the same file by
// another path, through a link, by a second name, into a folder named through a link.
TEST_F(Tool, AnImageNeverOverwritesItsLogByAnotherName) {
  const std::string png = Put("in.png", kHeaderLog);  // a log named like an image
  fs::create_directory(dir.File("d"));
  const std::string inFolder = Put("d/x.png", kHeaderLog);
  struct Case {
    std::string name, log, out;
  };
  std::vector<Case> cases = {
      {"relative", png, "in.png"},
      {"dot dot", png, dir.File("d/../in.png")},
  };
  std::string why;
  if (testsys::MakeLink(png, dir.File("link.png"), why))
    cases.push_back({"link", png, dir.File("link.png")});
  else
    std::cout << "not checked: a link: " << why << "\n";
  if (testsys::MakeLink(dir.File("d"), dir.File("dlink"), why))
    cases.push_back({"folder through a link", inFolder, dir.File("dlink") + "/"});
  std::error_code ec;
  fs::create_hard_link(png, dir.File("second.png"), ec);
  if (!ec) cases.push_back({"second name", png, dir.File("second.png")});
  const fs::path was = fs::current_path();
  fs::current_path(dir.path);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ToolRun r = RunTool({"render", c.log, "-o", c.out});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(" would overwrite the log " + c.log + "\n"), std::string::npos) << r.err;
  }
  fs::current_path(was);
  EXPECT_EQ(dir.Read("in.png"), kHeaderLog);
  EXPECT_EQ(dir.Read("d/x.png"), kHeaderLog);
}

TEST_F(Tool, SettingsChangeTheChart) {
  const std::string log = Put("log.txt", kHeaderLog);
  ASSERT_EQ(RunTool({"render", log, "-o", dir.File("a.bmp")}).status, 0);
  const std::string plain = dir.Read("a.bmp");
  // Each run changes one setting against the plain chart. The first pair spells out its type, from
  // which the type of the whole list is deduced.
  for (auto option : {std::vector<std::string>{"--xmax", "5"},
                      {"--offset", "1"},
                      {"--ymin", "49.9"},
                      {"--ymax", "50.1"},
                      {"--size", "600x300"}}) {
    SCOPED_TRACE(option[0]);
    ASSERT_EQ(RunTool({"render", log, "-o", dir.File("b.bmp"), option[0], option[1]}).status, 0);
    EXPECT_NE(dir.Read("b.bmp"), plain);
  }
  // b.bmp is still the image of the last option, so --size has to stay at the end of the list.
  EXPECT_EQ(BmpIndices(dir.Read("b.bmp")).size(), 600u * 300u);
}

TEST_F(Tool, WrongCommandLines) {
  const std::string log = Put("log.txt", kHeaderLog);
  const std::string out = dir.File("c.png");
  const std::string png = Put("in.png", kHeaderLog);  // a log named like an image
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"render", png, "-o", png}, "the image " + png + " would overwrite the log " + png},
      {{"render", png, "-o", dir.File("../" + dir.path.filename().string() + "/in.png")},
       "the image " + dir.File("../" + dir.path.filename().string() + "/in.png") +
           " would overwrite the log " + png},
      {{}, "no command given"},
      {{"draw", log}, "unknown command: draw"},
      {{"render", log}, "no output given (-o FILE or -o DIR/)"},
      {{"render", "-o", out}, "no log file given"},
      {{"render", log, "-o", dir.File("c.jpg")}, "the output's name must end in .bmp or .png"},
      {{"render", log, log, "-o", out}, "several logs need a folder: -o DIR/"},
      {{"render", log, "-o", out, "--xmax", "0"}, "--xmax wants a whole number from 1 to 50"},
      {{"render", log, "-o", out, "--xmax", "2.5"}, "--xmax wants a whole number from 1 to 50"},
      {{"render", log, "-o", out, "--offset", "51"}, "--offset wants a whole number from 0 to 50"},
      {{"render", log, "-o", out, "--ymin", "nan"}, "--ymin wants a number of Hz such as 49.5"},
      {{"render", log, "-o", out, "--ymax", "50,5"}, "--ymax wants a number of Hz such as 50.5"},
      {{"render", log, "-o", out, "--ymin", "50.5", "--ymax", "49.5"},
       "--ymin must be below --ymax"},
      {{"render", log, "-o", out, "--ymin", "50.5"}, "--ymin must be below --ymax"},
      {{"render", log, "-o", out, "--ymax", "49.5"}, "--ymin must be below --ymax"},
      {{"render", log, "-o", out, "--size", "0x562"},
       "--size wants WIDTHxHEIGHT in pixels, 1 to 10000 each, such as 1100x562"},
      {{"render", log, "-o", out, "--size", "1100"},
       "--size wants WIDTHxHEIGHT in pixels, 1 to 10000 each, such as 1100x562"},
      {{"render", log, "-o", out, "--size", "1x1"},
       "--size leaves no room for the chart: it needs at least 31x21 pixels"},
      {{"render", log, "-o", out, "--size", "30x562"},
       "--size leaves no room for the chart: it needs at least 31x21 pixels"},
      {{"overview", log, "-o", out, "--size", "1100x20"},
       "--size leaves no room for the chart: it needs at least 31x21 pixels"},
      {{"render", log, "-o", out, "--format", "gif"}, "--format wants png or bmp"},
      {{"render", log, "-o", out, "--start", "15.03.2024"},
       "--start wants \"dd.mm.yyyy hh:mm:ss\""},
      {{"render", log, "-o", out, "--start", "31.02.2024 10:00:00"},
       "--start: '31.02.2024' is not a valid date"},
      {{"stats", log, "--start", "15.03.2024 25:00:00"}, "--start: '25:00:00' is not a valid time"},
      {{"render", log, "-o"}, "-o wants a value"},
      {{"stats", log, "--xmax", "3"}, "unknown option: --xmax"},
      {{"csv", log, "--format", "json"}, "--format wants csv or influx"},
      {{"csv", log, "--tag", "site"}, "--tag wants KEY=VALUE, such as site=home"},
      {{"csv", log, "--tag", "=home"}, "--tag wants KEY=VALUE, such as site=home"},
      {{"csv", log, "--utc-offset", "+1"}, "--utc-offset wants +hh:mm or -hh:mm, such as +01:00"},
      {{"quality", log, "--profile", "uk"}, "--profile wants ce, gb or nordic"},
      {{"quality", log, "--by", "week"}, "--by wants day, month or all"},
      {{"events", log, "--window-s", "0"}, "--window-s wants a whole number from 1 to 3600"},
      {{"events", log, "--holdoff-s", "-1"}, "--holdoff-s wants a whole number from 0 to 86400"},
      {{"events", log, "--threshold-mhz", "0"},
       "--threshold-mhz wants a number of mHz from 0.001 to 10000, such as 25.6"},
      {{"gridtime", log, "--profile", "ce"}, "unknown option: --profile"},
      {{"gridtime", log, "--jobs", "0"}, "--jobs wants a whole number from 1 to 1024"},
      {{"overview", log}, "no output given (-o FILE)"},
      {{"overview", log, "-o", out, "--xmax", "3"}, "unknown option: --xmax"},
      {{"csv", "--csv", log}, "unknown option: --csv"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    ToolRun r = RunTool(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), std::string("tavrolin-tool: ") + c.message);
    // One line of usage, that of the command, and no more.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 3) << r.err;
    const bool command = !c.args.empty() && c.args[0] != "draw";
    const std::string program = "tavrolin-tool" + (command ? " " + c.args[0] : "");
    EXPECT_NE(r.err.find("\nUsage: " + program + " "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("\nTry '" + program + " --help' for more.\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_FALSE(Exists("c.png"));
  EXPECT_EQ(dir.Read("log.txt"), kHeaderLog);
  EXPECT_EQ(dir.Read("in.png"), kHeaderLog);
}

TEST_F(Tool, HelpForEveryCommand) {
  const struct {
    std::vector<std::string> args;
    const char* first;
  } cases[] = {
      {{"--help"}, "Usage: tavrolin-tool COMMAND"},
      {{"help", "csv"}, "Usage: tavrolin-tool csv"},
      {{"render", "--help"}, "Usage: tavrolin-tool render"},
      {{"stats", "-h"}, "Usage: tavrolin-tool stats"},
      {{"csv", "--help"}, "Usage: tavrolin-tool csv"},
  };
  for (const auto& c : cases) {
    ToolRun r = RunTool(c.args);
    EXPECT_EQ(r.status, 0);
    // rfind at position 0 tests how the text begins. Help that was asked for goes to out with
    // status 0, unlike the usage after an error.
    EXPECT_EQ(r.out.rfind(c.first, 0), 0u) << r.out;
  }
}

// The program itself: its arguments and its exit status.
TEST_F(Tool, ProgramPassesItsExitStatus) {
  const std::string log = Put("log.txt", kHeaderLog);
  const std::string exe = TAVROLIN_TOOL_EXE;
  EXPECT_EQ(testsys::RunQuietly(exe, {"render", log, "-o", dir.File("c.bmp")}), 0);
  EXPECT_EQ(dir.Read("c.bmp").substr(0, 2), "BM");
  EXPECT_EQ(testsys::RunQuietly(exe, {"render", dir.File("none.txt"), "-o", "x.bmp"}), 1);
  EXPECT_EQ(testsys::RunQuietly(exe, {"render", "--xmax", "0"}), 2);
}

#ifndef _WIN32
// The program speaks English, whatever the messages of the window are.
// An image beyond the file-size limit (`ulimit -f`) fails as on a full disk: the tool is
// not ended by the signal, the part written is removed, and one message names the image
// and the reason.
TEST_F(Tool, AnImageBeyondTheFileSizeLimitIsAFailedWrite) {
  const std::string log = Put("log.txt", kHeaderLog);
  const struct {
    const char* command;
    const char* image;
    std::string prefix;  // what the message is told by
  } cases[] = {
      {"render", "c.png", log + ": "}, {"render", "c.bmp", log + ": "}, {"overview", "o.png", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.image);
    const std::string image = dir.File(c.image);
    const std::string command = "ulimit -f 2; exec " + std::string(TAVROLIN_TOOL_EXE) + " " +
                                c.command + " '" + log + "' -o '" + image + "' 2>&1 >/dev/null";
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string err;
    char buffer[512];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) err.append(buffer, n);
    const int status = pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(err, c.prefix + "the image " + image + " cannot be written: " + std::strerror(EFBIG) +
                       "\n");
    std::vector<std::string> files;
    for (auto& e : fs::directory_iterator(dir.path)) files.push_back(e.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"log.txt"});
  }
}

// The peak memory of the tool's run, in MB, and what it wrote to standard error.
struct Measured {
  int status = -1;
  long peakMb = -1;
  std::string err;
};

Measured MeasureTool(const std::vector<std::string>& args, const std::string& errFile) {
  std::vector<std::string> all = {TAVROLIN_TOOL_EXE};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  Measured m;
  pid_t pid;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    struct rusage usage {};
    if (wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status)) {
      m.status = WEXITSTATUS(status);
      m.peakMb = usage.ru_maxrss / 1024;  // kB on Linux
    }
  }
  posix_spawn_file_actions_destroy(&actions);
  std::ifstream in(errFile, std::ios::binary);
  m.err.assign(std::istreambuf_iterator<char>(in), {});
  return m;
}

// A line of 256 MiB without a line end (a hole in the file: no disk taken) costs no more
// memory than a good log: its start is kept for the message, the rest counted.
TEST_F(Tool, ALineWithoutEndIsReadInBoundedMemory) {
  const std::string log = dir.File("damaged.txt");
  const long hole = 256L << 20;
  {
    std::ofstream out(log, std::ios::binary);
    out << "15.03.2024 14:03:27\r\nx";
    out.seekp(hole, std::ios::cur);
    out << "y";
  }
  const std::string count = "(268,435,458 characters)\n";
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"render", log, "-o", dir.File("c.png")}, {"stats", log}, {"gridtime", log}}) {
    SCOPED_TRACE(args[0]);
    const Measured m = MeasureTool(args, dir.File("err.txt"));
    EXPECT_EQ(m.status, 0) << m.err;
    EXPECT_LT(m.peakMb, 128);  // a copy of the line would be 256 MB
    ASSERT_GE(m.err.size(), count.size());
    EXPECT_EQ(m.err.substr(m.err.size() - count.size()), count) << m.err.substr(0, 100);
    EXPECT_EQ(m.err.rfind(log + ": Error in line 2: x\\0\\0", 0), 0u) << m.err.substr(0, 100);
  }
}

TEST_F(Tool, ProgramSpeaksEnglish) {
  const std::string bad = Put("bad.txt", Log({"15.03.2024 14:03:27", "20000", "00000"}));
  const std::string command = std::string(TAVROLIN_TOOL_EXE) + " stats '" + bad + "' '" +
                              dir.File("none.txt") + "' 2>&1 >/dev/null";
  std::FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string err;
  char buffer[512];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) err.append(buffer, n);
  EXPECT_EQ(WEXITSTATUS(pclose(pipe)), 1);
  EXPECT_EQ(err, bad + ": Floating point division by zero\n" + dir.File("none.txt") +
                     ": No such file or directory\n");
}
#endif

}  // namespace

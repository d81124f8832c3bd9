// tavrolin-tool's commands over the logs' time line, on small logs whose answers follow
// by hand. Times in a fixed zone (--utc-offset) unless the test sets the zone rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <numeric>
#include <optional>
#include <sstream>

#include "platform/numtext.h"
#include "tests/cli/toolrun.h"
#include "tests/support/pngdecode.h"
#include "tests/support/tempdir.h"

namespace {

// A log: the header, then runs of one line ({"20000", 10}: ten lines 20000), CR LF each.
std::string Log(const std::string& header, std::vector<std::pair<std::string, int>> runs) {
  // An empty header leaves out the whole line, so the log starts with its first value.
  std::string text = header.empty() ? "" : header + "\r\n";
  for (const auto& [line, count] : runs)
    for (int i = 0; i < count; ++i) text += line + "\r\n";
  return text;
}

// CSV text as rows of named cells.
std::vector<std::map<std::string, std::string>> Rows(const std::string& csv) {
  // Cells are split at each comma with no regard to quotes, which suits output whose cells contain
  // no commas. Keying them by column name frees a test from the order of the columns.
  std::istringstream in(csv);
  std::vector<std::string> names;
  std::vector<std::map<std::string, std::string>> rows;
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> cells;
    std::istringstream fields(line);
    for (std::string cell; std::getline(fields, cell, ',');) cells.push_back(cell);
    // getline reports no cell after a final comma, so the empty last cell is added here.
    if (line.back() == ',') cells.push_back("");
    // The first line only supplies the names. Output that is a heading alone therefore gives no
    // rows, which the events test relies on.
    if (names.empty()) {
      names = cells;
      continue;
    }
    std::map<std::string, std::string> row;
    for (size_t i = 0; i < names.size() && i < cells.size(); ++i) row[names[i]] = cells[i];
    rows.push_back(row);
  }
  return rows;
}

// Base of the tests here: each test gets its own fixture object, and with it a new folder, so
// names such as a.txt can be used again. Put writes a log and returns its path, which then goes
// into the arguments for Run.
class TimelineTool : public ::testing::Test {
 protected:
  // The expected texts are written with a decimal point, so the separator is set before each test.
  TimelineTool() { plat::SetDecimalSeparator('.'); }
  std::string Put(const std::string& name, const std::string& content) {
    dir.Write(name, content);
    return dir.File(name);
  }
  ToolRun Run(std::vector<std::string> args) {
    // args[0] is the command, so the zone goes in right after it and before the test's own
    // options; args must not be empty. Tests that need the machine's zone rules call RunTool
    // directly instead.
    args.insert(args.begin() + 1, {"--utc-offset", "+01:00"});
    return RunTool(args);
  }
  TempDir dir;
};

// One run of gridtime. In the bad line case 12a45 has the full five characters and uses up a
// second without a value: two values from 23:59:58 end at 00:00:00 and the next span starts at
// 00:00:01. 1999 is a character short and uses up no second, so its span runs on unbroken.
struct GridCase {
  const char* name;
  std::vector<std::string> logs;  // log texts, given in this order
  // The expected rows without the heading; empty when there is not even an "all" row. Each span
  // counts its deviation from zero, and "all" adds the spans' sums but takes the lowest and
  // highest of their own extremes. In the gap case 0.0020004 - 0.0009998 gives 0.001001, while the
  // minimum stays the second span's -0.001000.
  std::string out;
};

class GridTimeTool : public TimelineTool, public ::testing::WithParamInterface<GridCase> {};

// 19996 us: 50.010002 Hz, +0.00020004 s a second; 20004 us: 49.990002 Hz, -0.00019996 s.
INSTANTIATE_TEST_SUITE_P(
    Cases, GridTimeTool,
    ::testing::Values(
        GridCase{
            "GapBetweenTwoLogs",
            {Log("15.03.2024 00:00:00", {{"19996", 10}}),
             Log("15.03.2024 00:00:20", {{"20004", 5}})},
            "2024-03-15T00:00:00+01:00,2024-03-15T00:00:10+01:00,10,0.002000,0.000200,0.002000\n"
            "2024-03-15T00:00:20+01:00,2024-03-15T00:00:25+01:00,5,-0.001000,-0.001000,-0.000200\n"
            "all,,15,0.001001,-0.001000,0.002000\n"},
        GridCase{
            "OverlapTakesTheLaterLog",  // given in reverse: taken by their start
            {Log("15.03.2024 00:00:05", {{"20004", 5}}),
             Log("15.03.2024 00:00:00", {{"19996", 10}})},
            "2024-03-15T00:00:00+01:00,2024-03-15T00:00:10+01:00,10,0.000000,0.000000,0.001000\n"
            "all,,10,0.000000,0.000000,0.001000\n"},
        GridCase{
            "BadLineEndsTheSpan",
            {Log("15.03.2024 23:59:58", {{"19996", 2}, {"12a45", 1}, {"19996", 3}})},
            "2024-03-15T23:59:58+01:00,2024-03-16T00:00:00+01:00,2,0.000400,0.000200,0.000400\n"
            "2024-03-16T00:00:01+01:00,2024-03-16T00:00:04+01:00,3,0.000600,0.000200,0.000600\n"
            "all,,5,0.001000,0.000200,0.000600\n"},
        GridCase{
            "WrongLengthTakesNoTime",
            {Log("15.03.2024 00:00:00", {{"19996", 2}, {"1999", 1}, {"19996", 3}})},
            "2024-03-15T00:00:00+01:00,2024-03-15T00:00:05+01:00,5,0.001000,0.000200,0.001000\n"
            "all,,5,0.001000,0.000200,0.001000\n"},
        GridCase{"NoValues", {Log("15.03.2024 00:00:00", {})}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The logs are written as log0.txt, log1.txt and so on and passed in the case's order, so a case
// can give them in reverse. Status 0 is expected for bad lines and for a log without values too.
TEST_P(GridTimeTool, OneRowPerSpanWithoutAGap) {
  std::vector<std::string> args = {"gridtime", "--csv"};
  for (size_t i = 0; i < GetParam().logs.size(); ++i)
    args.push_back(Put("log" + std::to_string(i) + ".txt", GetParam().logs[i]));
  const ToolRun r = Run(args);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "start,end,seconds,deviation_s,min_deviation_s,max_deviation_s\n" + GetParam().out);
}

TEST_F(TimelineTool, GridTimeOfADayAtFiftyPointZeroOne) {
  const std::string log = Put("day.txt", Log("15.03.2024 00:00:00", {{"19996", 86400}}));
  const std::vector<std::map<std::string, std::string>> rows =
      Rows(Run({"gridtime", "--csv", log}).out);
  // One span without a gap, and the "all" row.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].at("seconds"), "86400");
  EXPECT_EQ(rows[0].at("deviation_s"), "17.283457");  // 86 400 x (50.010002 - 50) / 50
  EXPECT_EQ(rows[0].at("end"), "2024-03-16T00:00:00+01:00");
  // Without --csv the output is a table in aligned columns; only its heading line is compared.
  const ToolRun table = Run({"gridtime", log});
  EXPECT_EQ(table.out.substr(0, table.out.find('\n')),
            "start                      end                        seconds  deviation_s  "
            "min_deviation_s  max_deviation_s");
}

// 50 Hz; 30 s at 49.925 Hz (20030 us), 20 s at 50.075 Hz (19970 us), 10 s at 48.78 Hz
// (20500 us), and on the next day 901 s at 49.75 Hz (20100 us) before 50 Hz again.
const std::string kSquares = Log("15.03.2024 23:00:00", {{"20000", 100},
                                                         {"20030", 30},
                                                         {"19970", 20},
                                                         {"20500", 10},
                                                         {"20000", 3440},
                                                         {"20100", 901},
                                                         {"20000", 10}});

// Options added to a quality run over kSquares, and the rows it should give, in order. Only the
// named cells are checked, but the number of rows must match.
struct QualityCase {
  std::vector<std::string> options;
  std::vector<std::map<std::string, std::string>> rows;  // the cells to check
};

class QualityTool : public TimelineTool, public ::testing::WithParamInterface<QualityCase> {};

// The runs before the 20100 lines add up to 100 + 30 + 20 + 10 + 3440 = 3600 values, which fill
// 23:00 to midnight, so the next day has 901 + 10 = 911. By default 49.925 Hz counts as below (30
// + 10 = 40 s) and 50.075 Hz as above. The gb and nordic profiles leave 49.925 Hz out and count 10
// + 901 = 911 s below. On the second day the 50 Hz values are 10 of 911, just over 1 %, so p99_hz
// reaches 50.
INSTANTIATE_TEST_SUITE_P(Cases, QualityTool,
                         ::testing::Values(QualityCase{{},
                                                       {{{"period", "2024-03-15"},
                                                         {"values", "3600"},
                                                         {"below_s", "40"},
                                                         {"above_s", "20"},
                                                         {"beyond_max_s", "10"},
                                                         {"not_restored", "0"},
                                                         {"min_hz", "48.780488"},
                                                         {"max_hz", "50.075113"},
                                                         {"gaps_s", "0"}},
                                                        {{"period", "2024-03-16"},
                                                         {"values", "911"},
                                                         {"below_s", "901"},
                                                         {"not_restored", "1"},
                                                         {"p01_hz", "49.751244"},
                                                         {"p99_hz", "50.000000"}}}},
                                           QualityCase{{"--profile", "gb", "--by", "all"},
                                                       {{{"period", "all"},
                                                         {"values", "4511"},
                                                         {"below_s", "911"},
                                                         {"above_s", "0"},
                                                         {"beyond_max_s", "10"},
                                                         {"not_restored", "0"}}}},
                                           QualityCase{{"--profile", "nordic", "--by", "month"},
                                                       {{{"period", "2024-03"},
                                                         {"below_s", "911"},
                                                         {"beyond_max_s", "10"},
                                                         {"not_restored", "1"}}}}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_P(QualityTool, FiguresPerPeriod) {
  std::vector<std::string> args = {"quality", "--csv"};
  args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
  args.push_back(Put("log.txt", kSquares));
  const ToolRun r = Run(args);
  EXPECT_EQ(r.status, 0) << r.err;
  const auto rows = Rows(r.out);
  // The loop below indexes both lists by i, so a difference in length has to stop the test here.
  ASSERT_EQ(rows.size(), GetParam().rows.size()) << r.out;
  for (size_t i = 0; i < rows.size(); ++i)
    for (const auto& [column, value] : GetParam().rows[i]) {
      // at() throws for an unknown column; this check names the column instead.
      ASSERT_TRUE(rows[i].count(column)) << column;
      EXPECT_EQ(rows[i].at(column), value) << column << " of row " << i;
    }
}

TEST_F(TimelineTool, QualityColumnsAndGapsOverlaps) {
  const std::string a = Put("a.txt", Log("15.03.2024 10:00:00", {{"20000", 20}}));
  const std::string b = Put("b.txt", Log("15.03.2024 10:00:10", {{"20000", 20}}));
  const std::string c = Put("c.txt", Log("15.03.2024 10:01:00", {{"20000", 5}}));
  // Given in reverse order. By start, a and b share 10:00:10 to 10:00:20, which is 10 s of
  // overlap, and together cover 30 s; then 30 s are empty until c at 10:01:00. Each shared second
  // counts once: 30 + 5 = 35 values.
  const ToolRun r = Run({"quality", "--csv", c, b, a});
  EXPECT_EQ(r.out,
            "period,values,gaps_s,overlaps_s,mean_hz,stddev_hz,min_hz,max_hz,p01_hz,p05_hz,"
            "p10_hz,p90_hz,p95_hz,p99_hz,below_s,above_s,beyond_max_s,not_restored,gridtime_s\n"
            "2024-03-15,35,30,10,50.000000,0.000000,50.000000,50.000000,50.000000,50.000000,"
            "50.000000,50.000000,50.000000,50.000000,0,0,0,0,0.000000\n");
}

TEST_F(TimelineTool, OneDropEventWithItsStartExtremeAndRocof) {
  // -100 mHz over two seconds at 12:00:10: triggers at 12:00:11, starts at 12:00:06.
  const std::string step =
      Put("step.txt", Log("15.03.2024 12:00:00", {{"20000", 10}, {"20020", 1}, {"20040", 60}}));
  const ToolRun r = Run({"events", "--csv", step});
  EXPECT_EQ(r.status, 0);
  // 20040 us is 49.900200 Hz, first reached at 12:00:11, and the lowest value keeps that first
  // time although it lasts 60 s. The steepest change is the first one, from 50 to 49.950050 Hz;
  // the second is slightly smaller, at 0.04985 Hz.
  EXPECT_EQ(r.out,
            "start,direction,f_start_hz,extreme_hz,extreme_at,delta_mhz,max_rocof_hz_s\n"
            "2024-03-15T12:00:06+01:00,drop,50.000000,49.900200,2024-03-15T12:00:11+01:00,"
            "-99.800,0.049950\n");
  // A window of 1 s: the step's two seconds are two changes of 50 mHz, 12:00:11 - 2 s.
  EXPECT_EQ(Rows(Run({"events", "--csv", "--window-s", "1", step}).out).at(0).at("start"),
            "2024-03-15T12:00:09+01:00");
  // The whole step is 99.8 mHz.
  EXPECT_EQ(Rows(Run({"events", "--csv", "--threshold-mhz", "99.8", step}).out).size(), 1u);
  // The step is 99.8004 mHz exactly enough to pass a threshold of 99.8 and to miss 99.9. Rows
  // drops the heading, so no event means no rows.
  EXPECT_TRUE(Rows(Run({"events", "--csv", "--threshold-mhz", "99.9", step}).out).empty());
}

TEST_F(TimelineTool, NoiseOfFiveMilliHertzIsNoEvent) {
  std::vector<std::pair<std::string, int>> noise;
  // The values alternate between 49.995 and 50.005 Hz, so neighbouring seconds differ by 10 mHz
  // all the time without any lasting change.
  for (int i = 0; i < 300; ++i) noise.push_back({i % 2 ? "19998" : "20002", 1});
  const ToolRun r = Run({"events", "--csv", Put("noise.txt", Log("15.03.2024 12:00:00", noise))});
  EXPECT_EQ(r.status, 0);
  // Finding no event is a success, and the heading is still written.
  EXPECT_EQ(r.out, "start,direction,f_start_hz,extreme_hz,extreme_at,delta_mhz,max_rocof_hz_s\n");
}

TEST_F(TimelineTool, CsvOfSeveralLogsAndInfluxLines) {
  const std::string a = Put("a.txt", Log("15.03.2024 14:03:27", {{"20000", 1}, {"20001", 1}}));
  const std::string b = Put("b.txt", Log("15.03.2024 14:03:30", {{"19990", 1}}));
  // b comes first in the arguments but later in time, so the rows are sorted by start. Nothing was
  // logged at 14:03:29, and that second gets no row.
  EXPECT_EQ(Run({"csv", b, a}).out,
            "time,period_us,frequency_hz\n"
            "2024-03-15T14:03:27+01:00,20000,50\n"
            "2024-03-15T14:03:28+01:00,20001,49.99750012499375\n"
            "2024-03-15T14:03:30+01:00,19990,50.02501250625313\n");
  // Spaces, commas and equals signs in names and tag values get a backslash. The tag a,b=c=d is
  // split at its first equals sign into the key a,b and the value c=d. The time is in nanoseconds
  // since 1970 in UTC: 14:03:27 at +01:00 is 13:03:27, or 1710507807 s.
  EXPECT_EQ(Run({"csv", "--format", "influx", "--measurement", "grid frequency", "--tag",
                 "site=my home", "--tag", "a,b=c=d", a})
                .out,
            "grid\\ frequency,site=my\\ home,a\\,b=c\\=d frequency_hz=50,period_us=20000i "
            "1710507807000000000\n"
            "grid\\ frequency,site=my\\ home,a\\,b=c\\=d frequency_hz=49.99750012499375,"
            "period_us=20001i 1710507808000000000\n");
}

TEST_F(TimelineTool, ALogWithoutHeaderNeedsItsStart) {
  const std::string bare = Put("bare.txt", Log("", {{"20000", 2}}));
  // With neither a header nor --start there is no time to give the values, so the run fails and
  // the message names the option to use.
  ToolRun r = Run({"gridtime", "--csv", bare});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, bare +
                       ": the log has no header line: give its start with --start "
                       "\"dd.mm.yyyy hh:mm:ss\"\n");
  r = Run({"csv", "--start", "15.03.2024 14:03:27", bare});
  EXPECT_EQ(r.status, 0);
  // Skips the heading line and takes the 25 characters of the first row's time.
  EXPECT_EQ(r.out.substr(r.out.find('\n') + 1, 25), "2024-03-15T14:03:27+01:00");
  // The other logs go on.
  const std::string good = Put("good.txt", Log("15.03.2024 14:03:27", {{"20000", 2}}));
  // Two logs that cannot be used make the status 1, but the third still gets its row.
  r = Run({"quality", "--csv", bare, dir.File("missing.txt"), good});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(Rows(r.out).size(), 1u);
}

// A glitch far beyond the range (1 MHz, 10 Hz) is drawn clipped at the image's edge, at
// any size: its column red from the top row or down to the bottom row.
TEST_F(TimelineTool, OverviewDrawsAGlitchClippedAtTheEdge) {
  // One glitch line and 43199 good ones take 43200 s, so the 99999 falls on 12:00:00 exactly and
  // the log fills the whole day. 00001 us is 1 MHz, and 99999 us about 10 Hz.
  const std::string log = Put(
      "glitch.txt",
      Log("15.03.2024 00:00:00", {{"00001", 1}, {"20000", 43199}, {"99999", 1}, {"20000", 43199}}));
  for (const auto& [width, height] : {std::pair{1920, 1080}, {1100, 2200}, {31, 21}}) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    SCOPED_TRACE(size);
    const std::string png = dir.File(size + ".png");
    ToolRun r =
        Run({"overview", log, "-o", png, "--size", size, "--ymin", "49.9", "--ymax", "50.1"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const DecodedPng image = DecodePng(dir.Read(size + ".png"));
    ASSERT_TRUE(image.ok);
    // The decoded image holds one palette index per pixel, row after row; 9 is red.
    auto red = [&image, w = width](int x, int y) {  // a structured binding is not captured
      return image.indices[size_t(y) * size_t(w) + size_t(x)] == 9;
    };
    // The chart begins at column 30, and noon lies halfway along the rest: at a width of 1920
    // there are 1890 columns, so noon is column 30 + 945 = 975.
    const int columns = width - 30, noon = 30 + columns / 2;
    EXPECT_TRUE(red(30, 0));             // the first second's 1 MHz
    EXPECT_TRUE(red(noon, height - 1));  // noon's 10 Hz
    // A width of 31 leaves a single column, where noon is also column 30 and both glitches share
    // it, so red at both edges is right there.
    if (columns > 2) {                   // apart: each reaches only its own edge
      EXPECT_FALSE(red(30, height - 1));
      EXPECT_FALSE(red(noon, 0));
    }
  }
}

// 1030 x 120 pixels: columns 30 .. 1029 are the chart's, 1000 of them for the days.
TEST_F(TimelineTool, OverviewOfDaysSideBySide) {
  // Two days: half a day at 50 Hz, nothing until the next midnight, an hour at 49.9 Hz.
  const std::string a = Put("a.txt", Log("15.03.2024 00:00:00", {{"20000", 43200}}));
  const std::string b = Put("b.txt", Log("16.03.2024 00:00:00", {{"20040", 3600}}));
  const std::string png = dir.File("week.png");
  ToolRun r = Run({"overview", a, b, "-o", png, "--size", "1030x120"});
  ASSERT_EQ(r.status, 0) << r.err;
  const DecodedPng image = DecodePng(dir.Read("week.png"));
  ASSERT_TRUE(image.ok);
  // The lambdas below have the width 1030 and the height 120 written in, so the size is checked
  // before any pixel is read.
  ASSERT_EQ(image.width, 1030u);
  ASSERT_EQ(image.height, 120u);
  auto pixel = [&](int x, int y) { return image.indices[size_t(y) * 1030 + size_t(x)]; };
  // The red rows of one column, from the top down. A single entry means a line one pixel thick,
  // with nothing else of the curve in that column.
  auto redRows = [&](int x) {
    std::vector<int> rows;
    for (int y = 0; y < 120; ++y)
      if (pixel(x, y) == 9) rows.push_back(y);  // clRed
    return rows;
  };
  // Each day is 500 columns of 172.8 s: the first half day fills columns 30 .. 279.
  const int row50 = 50;   // 50 Hz of 49.5 .. 50.5 Hz over rows 0 .. 100
  // 101 rows show 1 Hz, so a row is 0.01 Hz: (50.5 - 49.9002) * 100 = 59.98, which is row 60.
  const int row499 = 60;  // 49.9002 Hz
  // Half a day is 43200 / 172.8 = 250 columns, so the curve starts at column 30 and 279 is its
  // last.
  EXPECT_EQ(redRows(30), std::vector<int>{row50});
  EXPECT_EQ(redRows(279), std::vector<int>{row50});
  EXPECT_TRUE(redRows(280).empty());  // the gap stays empty
  EXPECT_TRUE(redRows(529).empty());
  // The second day starts at column 30 + 500 = 530, which also carries the midnight line, so the
  // curve is checked from the next column on.
  EXPECT_EQ(redRows(531), std::vector<int>{row499});
  EXPECT_EQ(redRows(550), std::vector<int>{row499});
  EXPECT_TRUE(redRows(551).empty());  // an hour is 20.8 columns: 530 .. 550
  // Row 25 is well above both curves, so only a vertical line can colour it.
  EXPECT_EQ(pixel(530, 25), 7);       // the grey midnight line (clGray)
  EXPECT_EQ(pixel(400, 25), 15);      // no hour lines: white
  // The dates under the axis: text at the first day's line and at the midnight.
  auto inked = [&](int x0, int x1) {
    // Looks for black, index 0, below the chart's last row, 100.
    for (int y = 101; y < 120; ++y)
      for (int x = x0; x < x1; ++x)
        if (pixel(x, y) == 0) return true;
    return false;
  };
  // Both windows start 3 pixels left of their line, at 30 and 530. The stretch between them must
  // stay free of text, as only the days are labelled.
  EXPECT_TRUE(inked(27, 60));
  EXPECT_TRUE(inked(527, 560));
  EXPECT_FALSE(inked(100, 500));

  // BMP by the name; other names and empty input are refused.
  EXPECT_EQ(Run({"overview", a, "-o", dir.File("w.bmp")}).status, 0);
  // BMP files begin with the letters BM.
  EXPECT_EQ(dir.Read("w.bmp").substr(0, 2), "BM");
  // An unknown extension is a wrong command line, status 2; a log without values is a failed run,
  // status 1.
  EXPECT_EQ(Run({"overview", a, "-o", dir.File("w.gif")}).status, 2);
  r = Run({"overview", Put("empty.txt", Log("15.03.2024 00:00:00", {})), "-o", png});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("no values to draw"), std::string::npos);
}

// One log is one unit of work: on any number of threads the rows and messages come in
// the order of the logs given, as on one.
TEST_F(TimelineTool, StatsAndRenderOnManyThreadsKeepTheLogsOrder) {
  std::vector<std::string> logs;
  // Every third log, from log0 on, holds 12a45, which ends it with an error; the others hold x,
  // which has the wrong length and is passed over. The differing lengths, 100 + i, make rows in
  // the wrong order show up.
  for (int i = 0; i < 12; ++i)
    logs.push_back(Put("log" + std::to_string(i) + ".txt",
                       Log("15.03.2024 10:00:00",
                           {{"20000", 100 + i}, {i % 3 ? "x" : "12a45", 1}, {"20000", 5}})));
  std::vector<std::string> one = {"stats", "--csv", "--jobs", "1"}, many = {"stats", "--csv"};
  one.insert(one.end(), logs.begin(), logs.end());
  many.insert(many.end(), logs.begin(), logs.end());
  // RunTool is called directly, so no --utc-offset is added.
  const ToolRun a = RunTool(one);
  const ToolRun b = RunTool(many);
  EXPECT_EQ(a.status, 1);  // 12a45 ends those logs, as in a replay
  EXPECT_EQ(b.status, 1);
  EXPECT_EQ(a.out, b.out);
  EXPECT_EQ(a.err, b.err);
  // Logs 0, 3, 6 and 9 fail, and the other 8 each give a row.
  EXPECT_EQ(Rows(b.out).size(), 8u);
  EXPECT_LT(b.err.find("log1.txt"), b.err.find("log2.txt"));
  EXPECT_LT(b.err.find("log10.txt"), b.err.find("log11.txt"));

  std::vector<std::string> render = {"render", "--jobs", "4"};
  render.insert(render.end(), logs.begin(), logs.end());
  render.insert(render.end(), {"-o", dir.File("images") + "/"});
  // The folder is created before the run, and the closing slash in -o names it as a folder.
  std::filesystem::create_directory(dir.File("images"));
  const ToolRun r = RunTool(render);
  EXPECT_EQ(r.status, 1);
  // render reads the logs as stats does, so the messages must be the same, in the same order.
  EXPECT_EQ(r.err, b.err);
  EXPECT_TRUE(DecodePng(dir.Read("images/log1.png")).ok);
  // A log that fails leaves no image behind.
  EXPECT_FALSE(std::filesystem::exists(dir.File("images/log0.png")));
  // The same pixels as drawn alone.
  ASSERT_EQ(RunTool({"render", logs[11], "-o", dir.File("alone.png")}).status, 0);
  // The files are compared byte for byte, so drawing beside other threads may not change anything
  // in the image.
  EXPECT_EQ(dir.Read("alone.png"), dir.Read("images/log11.png"));
}

// Time marks beside a log place each value at the moment it came, to the millisecond;
// a damaged line is reported with its number and the marks before it still count.
TEST_F(TimelineTool, CsvPlacesValuesByTheirMarks) {
  // The marks file has the log's name with the extension .marks and lies beside it. Mark 1 sets
  // values 1 and 2 to 27.250 and 28.250 s; mark 3 moves values 3 and 4 to 31.004 and 32.004 s.
  const std::string log =
      Put("NetzLog_20240315_140327.txt", Log("15.03.2024 14:03:27", {{"20000", 2}, {"20001", 2}}));
  Put("NetzLog_20240315_140327.marks",
      "tavrolin-marks 1\n1 2024-03-15T14:03:27.250+01:00\n3 2024-03-15T14:03:31.004+01:00\n");
  ToolRun r = Run({"csv", log});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "time,period_us,frequency_hz\n"
            "2024-03-15T14:03:27.250+01:00,20000,50\n"
            "2024-03-15T14:03:28.250+01:00,20000,50\n"
            "2024-03-15T14:03:31.004+01:00,20001,49.99750012499375\n"
            "2024-03-15T14:03:32.004+01:00,20001,49.99750012499375\n");
  r = Run({"csv", "--format", "influx", log});
  // The last 37 characters are the final field, a space, the 19 digits of the time and the line
  // end. The 004 after the seconds is the mark's milliseconds.
  EXPECT_EQ(r.out.substr(r.out.size() - 37), "period_us=20001i 1710507812004000000\n");
  // Gaps and overlaps as the marks make them.
  r = Run({"quality", "--csv", log});
  // Value 2 ends at 29.250 s and value 3 starts at 31.004 s; the gap of 1.754 s is shown as 2.
  EXPECT_EQ(Rows(r.out).at(0).at("gaps_s"), "2");

  Put("NetzLog_20240315_140327.marks",
      "tavrolin-marks 1\n1 2024-03-15T14:03:27.250+01:00\n3 2024-03-15T14:03:31.004+01:0\n");
  // The second mark now has a damaged zone, +01:0. That is only reported and the status stays 0.
  r = Run({"csv", log});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, dir.File("NetzLog_20240315_140327.marks") +
                       ": line 3: \"2024-03-15T14:03:31.004+01:0\" is no time "
                       "(yyyy-mm-ddThh:mm:ss.mmm+hh:mm): the marks from here on are not used\n");
  // Mark 1 still holds, so the fourth value comes three seconds after it: 27.250 + 3 = 30.250 s.
  EXPECT_EQ(Rows(r.out).at(3).at("time"), "2024-03-15T14:03:30.250+01:00");
  Put("NetzLog_20240315_140327.marks", "tavrolin-marks 2\n1 2024-03-15T14:03:27.250+01:00\n");
  r = Run({"csv", log});
  EXPECT_EQ(r.err.substr(r.err.find(": line 1:"), 31), ": line 1: \"tavrolin-marks 2\" is");
  // A first line with another number rules out the whole file, so even its good mark is ignored:
  // 14:03:27 + 3 s, without milliseconds.
  EXPECT_EQ(Rows(r.out).at(3).at("time"), "2024-03-15T14:03:30+01:00");  // by the header
}

#ifndef _WIN32
// The zone rules as TZ gives them, for the time of a test.
class BerlinTool : public TimelineTool {
 protected:
  // The old TZ is copied into a string because setenv may invalidate the pointer from getenv.
  // tzset makes the C library take over the new value.
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    saved_ = tz ? std::optional<std::string>(tz) : std::nullopt;
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
  }
  void TearDown() override {
    // An unset TZ is not the same as an empty one, so it is removed again rather than set to "".
    if (saved_)
      setenv("TZ", saved_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  std::optional<std::string> saved_;
};

// Headers in the hour that comes twice name its first instant, unless marks tell the
// second; a header in the hour the clocks skip lies after the change. In any order of
// the logs.
TEST_F(BerlinTool, HeadersAroundTheClockChangesInEveryOrder) {
  // On 27 October the hour from 02:00 comes first at +02:00 and then at +01:00; b and c share a
  // header in it, and only c has marks. On 31 March 02:00 to 03:00 does not exist, so d's 02:30
  // becomes 03:30 at +02:00.
  std::vector<std::string> logs = {
      Put("a.txt", Log("27.10.2024 01:59:59", {{"20000", 2}})),
      Put("b.txt", Log("27.10.2024 02:30:00", {{"20000", 2}})),
      Put("c.txt", Log("27.10.2024 02:30:00", {{"20000", 2}})),
      Put("d.txt", Log("31.03.2024 02:30:00", {{"20000", 2}})),
  };
  Put("c.marks", "tavrolin-marks 1\n1 2024-10-27T02:30:00.500+01:00\n");
  // Spans are sorted by instant, which puts d first and b before c. Their times are in whole
  // seconds, so c's half second shows only in the csv rows.
  const std::string spans =
      "start,end,seconds,deviation_s,min_deviation_s,max_deviation_s\n"
      "2024-03-31T03:30:00+02:00,2024-03-31T03:30:02+02:00,2,0.000000,0.000000,0.000000\n"
      "2024-10-27T01:59:59+02:00,2024-10-27T02:00:01+02:00,2,0.000000,0.000000,0.000000\n"
      "2024-10-27T02:30:00+02:00,2024-10-27T02:30:02+02:00,2,0.000000,0.000000,0.000000\n"
      "2024-10-27T02:30:00+01:00,2024-10-27T02:30:02+01:00,2,0.000000,0.000000,0.000000\n"
      "all,,8,0.000000,0.000000,0.000000\n";
  const std::string values =
      "time,period_us,frequency_hz\n"
      "2024-03-31T03:30:00+02:00,20000,50\n"
      "2024-03-31T03:30:01+02:00,20000,50\n"
      "2024-10-27T01:59:59+02:00,20000,50\n"
      "2024-10-27T02:00:00+02:00,20000,50\n"
      "2024-10-27T02:30:00+02:00,20000,50\n"
      "2024-10-27T02:30:01+02:00,20000,50\n"
      "2024-10-27T02:30:00.500+01:00,20000,50\n"
      "2024-10-27T02:30:01.500+01:00,20000,50\n";
  // next_permutation stops after the last order in sequence, so starting from the sorted one runs
  // all 24.
  std::sort(logs.begin(), logs.end());
  do {
    std::vector<std::string> grid = {"gridtime", "--csv"}, csv = {"csv"};
    grid.insert(grid.end(), logs.begin(), logs.end());
    csv.insert(csv.end(), logs.begin(), logs.end());
    // Takes the letter before .txt from each path, so a failure shows the order as, say, bacd.
    const std::string order = std::accumulate(
        logs.begin(), logs.end(), std::string(),
        [](std::string a, const std::string& b) { return a + b.substr(b.size() - 5, 1); });
    EXPECT_EQ(RunTool(grid).out, spans) << order;
    EXPECT_EQ(RunTool(csv).out, values) << order;
  } while (std::next_permutation(logs.begin(), logs.end()));
}
#endif

#ifndef _WIN32
TEST_F(TimelineTool, TheMachinesZoneRulesAcrossTheClockChange) {
  const char* saved = std::getenv("TZ");
  // Copied before setenv, which may invalidate the pointer; saved itself then only tells whether
  // TZ was set.
  const std::string keep = saved ? saved : "";
  setenv("TZ", "Europe/Berlin", 1);
  tzset();
  const std::string log = Put("log.txt", Log("31.03.2024 01:59:58", {{"20000", 3}}));
  const ToolRun r = RunTool({"csv", log});
  const ToolRun day = RunTool({"quality", "--csv", "--by", "day", log});
  const ToolRun influx = RunTool({"csv", "--format", "influx", log});
  // All three runs are done, so the old zone is put back before their output is checked.
  if (saved)
    setenv("TZ", keep.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
  // After 01:59:59 at +01:00 the next second is 03:00:00 at +02:00.
  EXPECT_EQ(r.out,
            "time,period_us,frequency_hz\n"
            "2024-03-31T01:59:58+01:00,20000,50\n"
            "2024-03-31T01:59:59+01:00,20000,50\n"
            "2024-03-31T03:00:00+02:00,20000,50\n");
  EXPECT_EQ(Rows(day.out).at(0).at("period"), "2024-03-31");
  // 01:59:58 at +01:00 is 00:59:58 UTC, or 1711846798 s since 1970.
  EXPECT_NE(influx.out.find(" 1711846798000000000\n"), std::string::npos) << influx.out;
}
#endif

}  // namespace

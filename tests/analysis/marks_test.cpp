/*
 * Checks how the marks file beside a log, lines of a value's number and the instant it arrived,
 * moves the log's values to their true seconds. The first tests take the steps one at a time: the
 * file's name, the instants, and ReadMarks with damaged files. The placement tests then write a
 * log and its marks into a temporary folder, read them with ReadLogSet and compare the calls that
 * reach a recording sink, written out as one line of text. All times are counted from one header,
 * 10:00:00 at +01:00, so the logs are read with an offset of 60 minutes.
 */
#include "analysis/marks.h"
#include "live/timemarks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "analysis/logset.h"
#include "tests/support/tempdir.h"

namespace analysis {
namespace {

// Only the last extension gives way to .marks, and only in the file's own name: the dot in the
// folder "a.d" does not count, and "log.old.txt" keeps its ".old".
TEST(Marks, FileBesideTheLog) {
  const struct {
    const char* log;
    const char* marks;
  } cases[] = {{"dir/NetzLog_20240315_000000.txt", "dir/NetzLog_20240315_000000.marks"},
               {"NetzLog_20240315_000000_2.txt", "NetzLog_20240315_000000_2.marks"},
               {"a.d/log", "a.d/log.marks"},
               {"log.old.txt", "log.old.marks"}};
  for (const auto& c : cases) EXPECT_EQ(MarksNameFor(c.log), c.marks);
}

// The result is in milliseconds of UTC, so the offset is taken off: 02:30 at +02:00 is 00:30,
// while the same clock time at +01:00 is 01:30, an hour later. A negative offset adds: 00:00 at
// -05:30 is 05:30, or 330 minutes. The form is strict: three digits of milliseconds, a "T" and a
// numeric offset are required, and the date must exist.
TEST(Marks, InstantsAsTheRecorderWritesThem) {
  const int64_t day = DaysFromCivil({2024, 10, 27}) * kSecondsPerDay;
  const struct {
    const char* text;
    bool ok;
    int64_t ms;
  } cases[] = {
      {"2024-10-27T02:30:00.250+02:00", true, (day + 30 * 60) * 1000 + 250},
      {"2024-10-27T02:30:00.250+01:00", true, (day + 90 * 60) * 1000 + 250},
      {"2024-10-27T00:00:00.000-05:30", true, (day + 330 * 60) * 1000},
      {"2024-02-29T00:00:00.000+00:00", true, DaysFromCivil({2024, 2, 29}) * kSecondsPerDay * 1000},
      {"2023-02-29T00:00:00.000+00:00", false, 0},
      {"2024-13-01T00:00:00.000+00:00", false, 0},
      {"2024-10-27T24:00:00.000+00:00", false, 0},
      {"2024-10-27T02:30:60.000+00:00", false, 0},
      {"2024-10-27T02:30:00+02:00", false, 0},
      {"2024-10-27T02:30:00.250+25:00", false, 0},
      {"2024-10-27T02:30:00.250Z", false, 0},
      {"2024-10-27 02:30:00.250+02:00", false, 0},
      {"2024-10-27T02:3a:00.250+02:00", false, 0},
  };
  for (const auto& c : cases) {
    int64_t ms = 0;
    EXPECT_EQ(ParseMarkInstant(c.text, ms), c.ok) << c.text;
    // What a refused text leaves in ms is not laid down here, so it is compared only after a
    // success.
    if (c.ok) {
      EXPECT_EQ(ms, c.ms) << c.text;
    }
  }
}

struct DamageCase {
  const char* name;
  std::string text;  // of the marks file
  // Marks before the damage stay in use, those after it do not, however sound they are.
  size_t marks;      // used
  std::vector<std::string> reports;
};

class MarksDamage : public ::testing::TestWithParam<DamageCase> {};

// In seconds of UTC: 10:00 at +01:00 is 09:00, hence the 9 hours.
const int64_t kHeader = DaysFromCivil({2024, 3, 15}) * kSecondsPerDay + 9 * 3600;  // 10:00+01
const std::string kMark1 = "1 2024-03-15T10:00:00.250+01:00\n";
// The values come one a second, so value 5 is due 4 s after value 1; this mark has it one second
// late, which is allowed.
const std::string kMark5 = "5 2024-03-15T10:00:05.250+01:00\n";
// The reports below wrap their first part in std::string, because two plain character pointers
// cannot be added with +.
constexpr const char* kNotUsed = ": the marks from here on are not used";

// A wrong first line drops the whole file; a bad later line drops itself and all that follow, with
// one report for the first fault only. In BadLine the sound mark of value 5 comes after the "x"
// and is lost, so 1 mark is left. Numbers must rise strictly, so a second 5 is refused. The
// distance check counts from the first value: value 5 is due about 10:00:04 on the 15th, and a
// mark on the 18th is some 3 days off, beyond the limit of 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, MarksDamage,
    ::testing::Values(
        DamageCase{"Sound", "tavrolin-marks 1\n" + kMark1 + kMark5, 2, {}},
        DamageCase{"CrLfAndNoLastLineEnd",
                   "tavrolin-marks 1\r\n1 2024-03-15T10:00:00.250+01:00\r\n"
                   "5 2024-03-15T10:00:05.250+01:00",
                   2,
                   {}},
        DamageCase{"WrongFirstLine",
                   "tavrolin marks\n" + kMark1,
                   0,
                   {"line 1: \"tavrolin marks\" is not \"tavrolin-marks 1\": the marks are not "
                    "used"}},
        DamageCase{"NewerVersion",
                   "tavrolin-marks 2\n" + kMark1,
                   0,
                   {"line 1: \"tavrolin-marks 2\" is a format this program does not know (it "
                    "reads \"tavrolin-marks 1\"): the marks are not used"}},
        DamageCase{"Empty", "", 0, {"line 1: the file is empty: there are no marks"}},
        DamageCase{"BadLine",
                   "tavrolin-marks 1\n" + kMark1 + "x\n" + kMark5,
                   1,
                   {std::string("line 3: \"x\" is no mark (\"N yyyy-mm-ddThh:mm:ss.mmm+hh:mm\")") +
                    kNotUsed}},
        DamageCase{"BlankLine",
                   "tavrolin-marks 1\n" + kMark1 + "\n" + kMark5,
                   1,
                   {std::string("line 3: \"\" is no mark (\"N yyyy-mm-ddThh:mm:ss.mmm+hh:mm\")") +
                    kNotUsed}},
        DamageCase{"ValueZero",
                   "tavrolin-marks 1\n0 2024-03-15T10:00:00.250+01:00\n",
                   0,
                   {std::string("line 2: \"0 2024-03-15T10:00:00.250+01:00\" is no mark (\"N "
                                "yyyy-mm-ddThh:mm:ss.mmm+hh:mm\")") +
                    kNotUsed}},
        DamageCase{"ValueNotRising",
                   "tavrolin-marks 1\n" + kMark1 + kMark5 + "5 2024-03-15T10:00:06.250+01:00\n",
                   2,
                   {std::string("line 4: value 5 does not come after value 5 of the mark before") +
                    kNotUsed}},
        DamageCase{"TimeDoesNotParse",
                   "tavrolin-marks 1\n" + kMark1 + "5 2024-03-15T10:00:05,250+01:00\n",
                   1,
                   {std::string("line 3: \"2024-03-15T10:00:05,250+01:00\" is no time "
                                "(yyyy-mm-ddThh:mm:ss.mmm+hh:mm)") +
                    kNotUsed}},
        DamageCase{"FarFromTheCount",
                   "tavrolin-marks 1\n" + kMark1 + "5 2024-03-18T10:00:05.250+01:00\n",
                   1,
                   {std::string("line 3: 2024-03-18T10:00:05.250+01:00 is more than 2 days from "
                                "where the log's first value puts value 5") +
                    kNotUsed}},
        DamageCase{"FirstMarkFarFromTheHeader",
                   "tavrolin-marks 1\n2 2025-03-15T10:00:01.250+01:00\n",
                   0,
                   {std::string("line 2: 2025-03-15T10:00:01.250+01:00 is more than 2 days from "
                                "where the log's first value puts value 2") +
                    kNotUsed}}),
    [](const auto& info) { return std::string(info.param.name); });

// Only the marks file is written: ReadMarks gets by with the log's name, from which it finds the
// file, and the second of the log's header.
TEST_P(MarksDamage, ReportsTheLineAndUsesTheMarksBefore) {
  TempDir dir;
  dir.Write("NetzLog_20240315_100000.marks", GetParam().text);
  const LogMarks m = ReadMarks(dir.File("NetzLog_20240315_100000.txt"), kHeader);
  EXPECT_EQ(m.file, dir.File("NetzLog_20240315_100000.marks"));
  EXPECT_EQ(m.marks.size(), GetParam().marks);
  EXPECT_EQ(m.reports, GetParam().reports);
}

// A log without marks is normal and gives no report. Something else under the marks file's name
// does give one, so that the marks are not passed over in silence.
TEST(Marks, NoFileNoMarksAndAFolderIsRefused) {
  TempDir dir;
  const LogMarks none = ReadMarks(dir.File("log.txt"), kHeader);
  EXPECT_TRUE(none.marks.empty());
  EXPECT_TRUE(none.reports.empty());
  std::filesystem::create_directory(dir.File("folder.marks"));
  const LogMarks folder = ReadMarks(dir.File("folder.txt"), kHeader);
  EXPECT_TRUE(folder.marks.empty());
  EXPECT_EQ(folder.reports, std::vector<std::string>{"is no regular file: the marks are not used"});
}

// The time line as seconds after the header (10:00:00+01:00) with their milliseconds.
class Placed : public TimelineSink {
 public:
  // A value that comes this way has no milliseconds; -1 keeps it apart from one at exactly .000.
  void Value(int64_t second, int32_t period, double) override { Add(second, period, -1); }
  void RunAt(int64_t first, const int32_t* periods, const int16_t* millis, size_t count,
             const PeriodTable&) override {
    // The values of a run lie in consecutive seconds, while millis may be null for a run whose
    // place in the second is not known.
    for (size_t i = 0; i < count; ++i) Add(first + int64_t(i), periods[i], millis ? millis[i] : -1);
  }
  void Missing(int64_t from, int64_t to) override {
    seen += "gap " + std::to_string(from - kHeader) + "-" + std::to_string(to - kHeader) + " ";
  }
  void Overlap(int64_t from, int64_t to) override {
    seen += "overlap " + std::to_string(from - kHeader) + "-" + std::to_string(to - kHeader) + " ";
  }
  // All calls go into one string, so a comparison also checks their order, such as an overlap told
  // before the values that win.
  std::string seen;

 private:
  // The last digit of the period is the value's line number, as the logs count 20001, 20002 and so
  // on. Milliseconds are written without leading zeros: .000 appears as ".0".
  void Add(int64_t second, int32_t period, int millis) {
    seen += std::to_string(second - kHeader);
    if (millis >= 0) seen += "." + std::to_string(millis);
    seen += ":" + std::to_string(period % 10) + " ";
  }
};

struct PlacementCase {
  const char* name;
  // At most 9, as the line number is a single digit in the log and in the text compared.
  int values;         // lines 20001, 20002, ... after the header "15.03.2024 10:00:00"
  std::string marks;  // the mark lines; "" for no marks file
  std::string placed;
  size_t reports = 0;
};

class MarksPlacement : public ::testing::TestWithParam<PlacementCase> {};

INSTANTIATE_TEST_SUITE_P(
    Cases, MarksPlacement,
    ::testing::Values(
        PlacementCase{"NoMarks", 3, "", "0:1 1:2 2:3 "},
        PlacementCase{"EverySecond", 3, "1 2024-03-15T10:00:00.250+01:00\n",
                      "0.250:1 1.250:2 2.250:3 "},
        PlacementCase{"LostLinesLeaveAGap", 4,
                      "1 2024-03-15T10:00:00.250+01:00\n3 2024-03-15T10:00:05.750+01:00\n",
                      "0.250:1 1.250:2 gap 2-5 5.750:3 6.750:4 "},
        PlacementCase{"TwoInOneSecondTheLaterWins", 4,
                      "1 2024-03-15T10:00:00.100+01:00\n3 2024-03-15T10:00:01.900+01:00\n",
                      "0.100:1 overlap 1-2 1.900:3 2.900:4 "},
        PlacementCase{"ClockBackTheLaterWins", 4,
                      "1 2024-03-15T10:00:10.000+01:00\n3 2024-03-15T10:00:10.500+01:00\n",
                      "overlap 10-12 10.500:3 11.500:4 "},
        PlacementCase{"BeforeTheFirstMarkByTheHeader", 4, "3 2024-03-15T10:00:03.500+01:00\n",
                      "0:1 1:2 gap 2-3 3.500:3 4.500:4 "},
        PlacementCase{"OffsetOfTheMarkCounts", 2, "1 2024-03-15T09:00:00.000+00:00\n",
                      "0.0:1 1.0:2 "},
        PlacementCase{"MarkAfterTheLastValue", 2,
                      "1 2024-03-15T10:00:00.250+01:00\n9 2024-03-15T10:00:30.000+01:00\n",
                      "0.250:1 1.250:2 "},
        PlacementCase{"DamagedMarksBeforeAreUsed", 3,
                      "1 2024-03-15T10:00:02.250+01:00\n2 x\n3 2024-03-15T10:00:09.000+01:00\n",
                      "2.250:1 3.250:2 4.250:3 ", 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(MarksPlacement, EachValueAtItsTime) {
  TempDir dir;
  std::string log = "15.03.2024 10:00:00\r\n";
  for (int i = 1; i <= GetParam().values; ++i) log += "2000" + std::to_string(i) + "\r\n";
  dir.Write("NetzLog_20240315_100000.txt", log);
  // No file is written for an empty text, since an empty marks file would be reported as damage.
  if (!GetParam().marks.empty())
    dir.Write("NetzLog_20240315_100000.marks", "tavrolin-marks 1\n" + GetParam().marks);
  LogSetOptions options;
  options.utcOffsetMinutes = 60;
  std::vector<std::string> reports;
  LogSetReports r;
  // Both callbacks fill the same list, so the count below covers every report of either kind.
  r.line = r.failed = [&](const std::string& file, const std::string& message) {
    reports.push_back(std::filesystem::path(file).filename().string() + ": " + message);
  };
  Placed sink;
  // Damaged marks are reported but do not make the reading fail.
  EXPECT_TRUE(ReadLogSet({dir.File("NetzLog_20240315_100000.txt")}, options, sink, r));
  EXPECT_EQ(sink.seen, GetParam().placed);
  ASSERT_EQ(reports.size(), GetParam().reports);
  for (const std::string& report : reports)
    EXPECT_EQ(report.substr(0, 37), "NetzLog_20240315_100000.marks: line 3");
}

// A log whose marks put it before one that started earlier by its header is taken first.
TEST(MarksPlacement, MarksSettleTheOrderOfTheLogs) {
  // By its header b starts a minute before a, but its mark puts its first value at second 1. So a
  // comes first with seconds 0 and 1, and b follows with 1 and 2 and wins second 1, which both
  // have.
  TempDir dir;
  dir.Write("a.txt", "15.03.2024 10:00:00\r\n20001\r\n20001\r\n");
  dir.Write("b.txt", "15.03.2024 09:59:00\r\n20002\r\n20002\r\n");
  dir.Write("b.marks", "tavrolin-marks 1\n1 2024-03-15T10:00:01.000+01:00\n");
  // Both orders of the list must give the same time line, so the order the files are given in
  // cannot be what decides.
  for (const auto& files : {std::vector<std::string>{dir.File("a.txt"), dir.File("b.txt")},
                            std::vector<std::string>{dir.File("b.txt"), dir.File("a.txt")}}) {
    LogSetOptions options;
    options.utcOffsetMinutes = 60;
    Placed sink;
    EXPECT_TRUE(ReadLogSet(files, options, sink, {}));
    EXPECT_EQ(sink.seen, "0:1 overlap 1-2 1.0:2 2.0:2 ");
  }
}

// Logs that start in the same second are taken by their names, whatever their order:
// the recorder's second log of a second (_2) wins, as it began later.
TEST(MarksPlacement, LogsOfOneStartByTheirNames) {
  // Both logs begin at second 0, where the value of _2 replaces that of the first log. Second 1
  // exists only in the first log and is kept, so losing one second does not cost a log the rest of
  // its values.
  TempDir dir;
  dir.Write("NetzLog_20240315_100000.txt", "15.03.2024 10:00:00\r\n20001\r\n20001\r\n");
  dir.Write("NetzLog_20240315_100000_2.txt", "15.03.2024 10:00:00\r\n20002\r\n");
  const std::string a = dir.File("NetzLog_20240315_100000.txt");
  const std::string b = dir.File("NetzLog_20240315_100000_2.txt");
  for (const auto& files : {std::vector<std::string>{a, b}, std::vector<std::string>{b, a}}) {
    LogSetOptions options;
    options.utcOffsetMinutes = 60;
    Placed sink;
    EXPECT_TRUE(ReadLogSet(files, options, sink, {}));
    EXPECT_EQ(sink.seen, "overlap 0-1 0:2 1:1 ");
  }
}

}  // namespace
}  // namespace analysis

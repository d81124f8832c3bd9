/*
 * Checks how a log file becomes one period per second, and where its start time comes from. The
 * cases write a text to a temporary directory and compare the periods and reports of
 * ReadLogValues. A line of five characters takes a second, stored as 0 if it is no period above 0;
 * a line of another length is reported and takes no time. Two tests put line ends on the reader's
 * block ends, and the last covers ReadLocalStart.
 */
#include "analysis/logread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "tests/support/tempdir.h"

namespace analysis {
namespace {

const int64_t kMarch15 = DaysFromCivil({2024, 3, 15}) * kSecondsPerDay;

struct ReadCase {
  const char* name;
  std::string content;
  // A 0 keeps the second of a five-character line that held no usable period, so later values stay
  // at their time.
  std::vector<int32_t> periods;
  std::vector<std::string> reports;
};

class LogRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(LogRead, TakesASecondPerFiveCharacterLine) {
  const ReadCase& c = GetParam();
  TempDir dir;
  dir.Write("log.txt", c.content);
  // The start is the caller's: it stays 1000 even where the file has a header with a date.
  const LogValues log = ReadLogValues(dir.File("log.txt"), 1000);
  EXPECT_EQ(log.start, 1000);
  EXPECT_EQ(log.periods, c.periods);
  EXPECT_EQ(log.reports, c.reports);
}

const std::string kHeader = "15.03.2024 14:03:27\r\n";

// A CR ends a line, with or without an LF after it, but an LF alone does not: "20000\n20000\n" is
// one line of 11 characters once its last LF is trimmed. The length counts a sign too, so "+2000"
// passes with five characters while "2000" fails with four.
INSTANTIATE_TEST_SUITE_P(
    Cases, LogRead,
    ::testing::Values(
        ReadCase{"HeaderAndValues", kHeader + "20000\r\n19990\r\n", {20000, 19990}, {}},
        ReadCase{"NoHeader", "20000\r\n20010\r\n", {20000, 20010}, {}},
        ReadCase{"LastLineWithoutEnd", kHeader + "20000\r\n20010", {20000, 20010}, {}},
        ReadCase{"CarriageReturnsAlone", kHeader + "20000\r20010\r", {20000, 20010}, {}},
        ReadCase{"BlanksTrimmed", kHeader + "  20000 \t\r\n", {20000}, {}},
        ReadCase{"BadValuesKeepTheirSecond",
                 kHeader + "12a45\r\n00000\r\n-0200\r\n20000\r\n",
                 {0, 0, 0, 20000},
                 {"Error in line 2: \n\r12a45 is no period above 0",
                  "Error in line 3: \n\r00000 is no period above 0",
                  "Error in line 4: \n\r-0200 is no period above 0"}},
        ReadCase{"SignedPeriodAsTheProgramReadsIt", kHeader + "+2000\r\n", {2000}, {}},
        ReadCase{
            "OtherLengthsTakeNoTime",
            kHeader + "2000\r\n\r\n200000\r\n20000\r\n",
            {20000},
            {"Error in line 2: \n\r2000", "Error in line 3: \n\r", "Error in line 4: \n\r200000"}},
        ReadCase{"LineFeedsAloneAreOneLine",
                 "20000\n20000\n",
                 {},
                 {"Error in line 1: \n\r20000\n20000"}},
        ReadCase{"Empty", "", {}, {}}, ReadCase{"HeaderOnly", kHeader, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LogRead, LinesAcrossTheReadingBlocks) {
  // More than one block of the reader, with a CR and its LF in different blocks.
  std::string content = kHeader;
  while (content.size() < 256 * 1024 - 1) content += "x";
  // The text is 256 * 1024 - 1 bytes long here, so the CR is the last byte of the first 256 KiB
  // and the LF the first byte after it. An LF taken for a line of its own would show as a second
  // report.
  content += "\r\n20000\r\n";
  TempDir dir;
  dir.Write("log.txt", content);
  const LogValues log = ReadLogValues(dir.File("log.txt"), 0);
  EXPECT_EQ(log.periods, std::vector<int32_t>{20000});
  ASSERT_EQ(log.reports.size(), 1u);
  EXPECT_EQ(log.reports[0].rfind("Error in line 2: ", 0), 0u);
}

TEST(LogRead, FiveDigitLinesInEveryPlaceAcrossABlockEnd) {
  // The header padded with blanks moves every line by one byte more: over seven pads,
  // each byte of a line "20000" CR LF once falls on the reader's block end.
  TempDir dir;
  for (int pad = 0; pad < 7; ++pad) {
    SCOPED_TRACE(pad);
    std::string content = "15.03.2024 14:03:27" + std::string(size_t(pad), ' ') + "\r\n";
    // The 40000 lines of 7 bytes make 280000 bytes, more than one block of 262144. The 19990
    // begins after byte 273000, beyond that block end, so a line lost or doubled there would move
    // it from its index.
    for (int i = 0; i < 40000; ++i) content += i == 39000 ? "19990\r\n" : "20000\r\n";
    content += "20010";  // the last without its line end
    dir.Write("log.txt", content);
    const LogValues log = ReadLogValues(dir.File("log.txt"), 0);
    ASSERT_EQ(log.periods.size(), 40001u);
    EXPECT_TRUE(log.reports.empty());
    EXPECT_EQ(log.periods[39000], 19990);
    EXPECT_EQ(log.periods[40000], 20010);
    EXPECT_EQ(std::count(log.periods.begin(), log.periods.end(), 20000), 39999);
  }
}

TEST(LogRead, TheStartFromTheHeaderOrAsGiven) {
  TempDir dir;
  dir.Write("header.txt", "  15.03.2024 14:03:27 \r\n20000\r\n");
  dir.Write("bare.txt", "20000\r\n");
  dir.Write("bad.txt", "15.13.2024 14:03:27\r\n");
  const int64_t at = kMarch15 + 14 * 3600 + 3 * 60 + 27;
  EXPECT_EQ(ReadLocalStart(dir.File("header.txt"), std::nullopt), at);
  // The header wins over a start that is given as well.
  EXPECT_EQ(ReadLocalStart(dir.File("header.txt"), GivenStart{"01.01.2020", "00:00:00"}), at);
  EXPECT_EQ(ReadLocalStart(dir.File("bare.txt"), GivenStart{"15.03.2024", "14:03:27"}), at);
  EXPECT_THROW(ReadLocalStart(dir.File("bare.txt"), std::nullopt), plat::Exception);
  // Month 13 is a conversion error, distinct from the plain exception for a file with no header
  // and no given start.
  EXPECT_THROW(ReadLocalStart(dir.File("bad.txt"), std::nullopt), plat::EConvertError);
  EXPECT_THROW(ReadLocalStart(dir.File("missing.txt"), std::nullopt), plat::EInOutError);
  EXPECT_THROW(ReadLogValues(dir.File("missing.txt"), 0), plat::EInOutError);
}

}  // namespace
}  // namespace analysis

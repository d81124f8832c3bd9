/*
 * Checks the simulator's command line and the log files it writes. Option parsing and the start
 * text are tested by direct calls, with an empty error meaning success. The log tests run the
 * built program to its end, then compare the file it left with one made here by a generator of the
 * same seed. Where no seed is given, only the file's form and size can be checked.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "tools/simulator/line_generator.h"
#include "tools/simulator/log_writer.h"
#include "tools/simulator/options.h"
#include "tools/simulator/tests/child.h"

namespace sim {
namespace {

TEST(ParseOptions, AcceptsGoodCommandLines) {
  // The seed is the largest unsigned 64-bit value, which does not fit a signed type.
  ParseResult r = ParseOptions({"--rate", "max", "--seed", "18446744073709551615", "--bad", "0.25",
                                "--close-after", "7", "--echo", "--wait-reader"});
  ASSERT_EQ(r.error, "");
  EXPECT_DOUBLE_EQ(r.options.rate, kMaxRate);
  EXPECT_TRUE(r.options.seed_given);
  EXPECT_EQ(r.options.seed, UINT64_MAX);
  EXPECT_DOUBLE_EQ(r.options.bad, 0.25);
  EXPECT_EQ(r.options.close_after, 7);
  EXPECT_TRUE(r.options.echo && r.options.wait_reader);

  r = ParseOptions({"--close-after", "40", "--replug-after", "2.5", "--link", "/tmp/meter"});
  ASSERT_EQ(r.error, "");
  EXPECT_DOUBLE_EQ(r.options.replug_after, 2.5);
  EXPECT_EQ(r.options.link, "/tmp/meter");

  r = ParseOptions({"--rate", "0.5", "--count", "3"});
  ASSERT_EQ(r.error, "");
  EXPECT_DOUBLE_EQ(r.options.rate, 0.5);
  EXPECT_EQ(r.options.count, 3);

  r = ParseOptions({"--rate", "68.57"});  // the limit as people write it
  ASSERT_EQ(r.error, "");
  EXPECT_LE(r.options.rate, kMaxRate);

  r = ParseOptions({"--write-log", "a.txt", "--start", "29.02.2024 23:59:59", "--lines", "0"});
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.options.write_log, "a.txt");
  EXPECT_EQ(r.options.lines, 0);

  r = ParseOptions({});
  ASSERT_EQ(r.error, "");
  EXPECT_DOUBLE_EQ(r.options.rate, 1.0);
  EXPECT_FALSE(r.options.seed_given);
}

TEST(ParseOptions, RejectsBadCommandLines) {
  // Besides bad and missing values, these hold options that do not go together: --count with
  // --close-after, --lines or --start without --write-log, --replug-after without --close-after,
  // and --link with --write-log.
  const std::vector<std::vector<std::string>> cases = {
      {"--rate", "0"},
      {"--rate", "-1"},
      {"--rate", "69"},
      {"--rate", "fast"},
      {"--rate", "1x"},
      {"--rate"},
      {"--bad", "1.5"},
      {"--bad", "-0.1"},
      {"--count", "0"},
      {"--count", "-3"},
      {"--count", "2.5"},
      {"--seed", "-1"},
      {"--count", "2", "--close-after", "3"},
      {"--lines", "5"},
      {"--start", "15.03.2024 14:03:27"},
      {"--frobnicate"},
      {"--write-log", "a.txt", "--start", "31.02.2024 10:00:00"},
      {"--replug-after", "1"},
      {"--close-after", "3", "--replug-after", "0"},
      {"--close-after", "3", "--replug-after", "soon"},
      {"--link", ""},
      {"--link"},
      {"--write-log", "a.txt", "--link", "/tmp/meter"},
  };
  for (const auto& args : cases) {
    std::string joined;
    for (const auto& a : args) joined += a + " ";
    EXPECT_NE(ParseOptions(args).error, "") << joined;
  }
}

TEST(StartText, OnlyTheLogHeaderForm) {
  // The form has exactly 19 characters, so a lost leading zero or a trailing space is refused. The
  // date must exist too: 29 February passes in 2024 and fails in 2023.
  const struct {
    const char* text;
    bool valid;
  } cases[] = {
      {"15.03.2024 14:03:27", true},  {"29.02.2024 00:00:00", true},
      {"31.12.1999 23:59:59", true},  {"29.02.2023 00:00:00", false},
      {"15.03.2024 24:00:00", false}, {"15.03.2024 14:60:00", false},
      {"15.03.2024 14:03:60", false}, {"15.13.2024 14:03:27", false},
      {"00.03.2024 14:03:27", false}, {"5.03.2024 14:03:27", false},
      {"15.03.2024 14:03:2", false},  {"15-03-2024 14:03:27", false},
      {"15.03.2024T14:03:27", false}, {"15.03.2024 14:03:27 ", false},
      {"1a.03.2024 14:03:27", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsValidStartText(c.text), c.valid) << c.text;
  EXPECT_TRUE(IsValidStartText(CurrentStartText())) << CurrentStartText();
}

// Binary mode keeps each CR for the comparison. A file that cannot be opened gives an empty text,
// which then fails the caller's check.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The sequence starts at the generator's first line, so a log that skipped or drew one line too
// many would differ. An empty faulty line still adds its CR LF.
std::string ExpectedLog(const std::string& header, int64_t lines, uint64_t seed, double bad) {
  LineGenerator generator(seed, bad);
  std::string text = header + "\r\n";
  for (int64_t i = 0; i < lines; ++i) text += generator.Next().text + "\r\n";
  return text;
}

class WrittenLog : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this must be a writable array.
    char dir[] = "/tmp/tavrolin-sim-test-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
    path_ = dir_ + "/NetzLog_20240315_140327.txt";
  }
  void TearDown() override {
    // The file goes first, because rmdir takes only an empty directory. If a test wrote no file,
    // the failed remove does not matter.
    std::remove(path_.c_str());
    rmdir(dir_.c_str());
  }
  std::string dir_, path_;
};

TEST_F(WrittenLog, HeaderAndGeneratedLinesWithCrLf) {
  const struct {
    int64_t lines;
    double bad;
  } cases[] = {{100, 0}, {0, 0}, {500, 0.5}};
  // The runs share one path: the run of 0 lines after that of 100 shows that old content is
  // replaced, not kept or added to.
  for (const auto& c : cases) {
    ASSERT_EQ(
        simtest::RunToEnd({"--write-log", path_, "--start", "15.03.2024 14:03:27", "--lines",
                           std::to_string(c.lines), "--seed", "9", "--bad", std::to_string(c.bad)}),
        0);
    EXPECT_EQ(ReadFile(path_), ExpectedLog("15.03.2024 14:03:27", c.lines, 9, c.bad))
        << c.lines << " lines, bad " << c.bad;
  }
}

TEST_F(WrittenLog, FullDayByDefaultStartingNow) {
  ASSERT_EQ(simtest::RunToEnd({"--write-log", path_}), 0);
  const std::string text = ReadFile(path_);
  // The cuts below need the whole header, 19 characters and CR LF.
  ASSERT_GE(text.size(), 21u);
  EXPECT_TRUE(IsValidStartText(text.substr(0, 19))) << text.substr(0, 19);
  EXPECT_EQ(text.substr(19, 2), "\r\n");
  ASSERT_EQ(text.substr(text.size() - 2), "\r\n") << "the last line ends with CR LF too";
  size_t lines = 0;
  for (size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '\n') continue;
    ASSERT_EQ(text[at - 1], '\r') << "bare LF at " << at;
    ++lines;
  }
  EXPECT_EQ(lines, 1u + 86400u);
  // The body is the generator's output; each line is 7 bytes: five digits, CR, LF.
  EXPECT_EQ(text.size(), 21u + 86400u * 7u);
}

// Missing parent directories are not created; the program ends with code 1.
TEST_F(WrittenLog, UncreatableFileFails) {
  EXPECT_EQ(simtest::RunToEnd({"--write-log", dir_ + "/no/such/dir/log.txt", "--lines", "1"}), 1);
}

}  // namespace
}  // namespace sim

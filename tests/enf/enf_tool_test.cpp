// tavrolin-tool enf, the real program, on recordings the tests make from logs
// (tests/enf/hum.h): a hum whose frequency follows a log's values second by second, its
// second harmonic twice as strong as the first, 20 to 30 dB under white noise or under
// noise shaped like speech, the recorder's clock 0.05 % slow. The recordings are synthetic:
// a real one adds room reverberation, hum from several sources at once and lossy
// compression, which these tests do not show.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "analysis/timemodel.h"
#include "chart/canvas.h"
#include "tests/enf/hum.h"
#include "tests/support/pngdecode.h"
#include "tests/support/tempdir.h"

namespace {

constexpr int kDays = 7;
constexpr int64_t kFirstDay = 19783;  // 2024-03-01, the logs' first day (UTC)

struct ToolRun {
  int status = -1;
  std::string out, err;
};

ToolRun Tool(const TempDir& dir, const std::vector<std::string>& args) {
  std::string command = std::string("'") + TAVROLIN_TOOL_EXE + "'";
  for (const std::string& a : args) command += " '" + a + "'";
  command += " >'" + dir.File("out.txt") + "' 2>'" + dir.File("err.txt") + "'";
  ToolRun r;
  const int status = std::system(command.c_str());
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = dir.Read("out.txt");
  r.err = dir.Read("err.txt");
  return r;
}

std::string Header(int64_t utc) {
  const analysis::CivilDate d = analysis::CivilFromDays(analysis::FloorDiv(utc, 86400));
  const int64_t s = utc - analysis::FloorDiv(utc, 86400) * 86400;
  char text[32];
  std::snprintf(text, sizeof text, "%02d.%02d.%04d %02d:%02d:%02d", d.day, d.month, d.year,
                int(s / 3600), int(s / 60 % 60), int(s % 60));
  return text;
}

// The cells of the CSV output's rows after the title line.
std::vector<std::vector<std::string>> CsvRows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(text);
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line) && !line.empty()) {
    std::vector<std::string> cells;
    std::istringstream cells_in(line);
    for (std::string cell; std::getline(cells_in, cell, ',');) cells.push_back(cell);
    rows.push_back(cells);
  }
  return rows;
}

int64_t UtcOfIso(const std::string& iso) {
  // "2024-03-02T01:02:03+00:00"
  const analysis::CivilDate d{std::stoi(iso.substr(0, 4)), std::stoi(iso.substr(5, 2)),
                              std::stoi(iso.substr(8, 2))};
  return analysis::DaysFromCivil(d) * 86400 + std::stoi(iso.substr(11, 2)) * 3600 +
         std::stoi(iso.substr(14, 2)) * 60 + std::stoi(iso.substr(17, 2));
}

enum class Wander { Simulator, Slow };

// A week of day logs: the simulator's own, or slowly wandering ones (a time constant of
// five minutes, as a grid's), whose features are fewer in a few minutes of recording.
struct Week {
  TempDir dir;
  std::vector<std::string> logs;
  std::vector<double> hz;  // every second of the week as the logs hold it

  explicit Week(Wander wander, uint32_t seed = 7) {
    for (int d = 0; d < kDays; ++d) {
      const int64_t start = (kFirstDay + d) * 86400;
      const std::string log = dir.File("NetzLog_day" + std::to_string(d) + ".txt");
      if (wander == Wander::Simulator) {
        const std::string command = std::string("'") + TAVROLIN_SIM_EXE + "' --write-log '" + log +
                                    "' --start '" + Header(start) + "' --seed " +
                                    std::to_string(seed * 100 + uint32_t(d));
        EXPECT_EQ(std::system(command.c_str()), 0);
      } else {
        humtest::WriteLog(log, Header(start),
                          humtest::SlowWander(86400, 5, seed * 100 + uint32_t(d)));
      }
      logs.push_back(log);
      const std::vector<double> day = humtest::LogFrequencies(log);
      EXPECT_EQ(day.size(), 86400u);
      hz.insert(hz.end(), day.begin(), day.end());
    }
  }
  std::vector<double> Slice(size_t from, size_t seconds) const {
    return std::vector<double>(hz.begin() + ptrdiff_t(from),
                               hz.begin() + ptrdiff_t(from + seconds));
  }
};

std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

struct Recording {
  const char* name;
  Wander wander;
  int rate;
  bool speech;
  double underNoiseDb;
  int format;
  int channels;
  size_t at;  // the recording's start: seconds into the week
};

class EnfFinds : public ::testing::TestWithParam<Recording> {};

// Found to the second, and clear, in a week of logs.
TEST_P(EnfFinds, TheStartOfTheRecording) {
  const Recording& c = GetParam();
  const Week week(c.wander);
  humtest::Hum hum;
  hum.rate = c.rate;
  hum.speech = c.speech;
  hum.underNoiseDb = c.underNoiseDb;
  hum.format = c.format;
  hum.channels = c.channels;
  const std::string clip = week.dir.File(std::string("clip.") +
                                         (c.format & SF_FORMAT_OGG                        ? "ogg"
                                          : (c.format & SF_FORMAT_FLAC) == SF_FORMAT_FLAC ? "flac"
                                                                                          : "wav"));
  humtest::WriteRecording(clip, humtest::HumSamples(week.Slice(c.at, 302), hum), hum);
  const ToolRun r =
      Tool(week.dir, With({"enf", clip, "--utc-offset", "+00:00", "--csv"}, week.logs));
  const auto rows = CsvRows(r.out);
  if (std::getenv("SHOW"))
    std::printf(
        "%s%s", r.out.c_str(),
        Tool(week.dir, With({"enf", clip, "--utc-offset", "+00:00"}, week.logs)).out.c_str());
  ASSERT_FALSE(rows.empty()) << r.out << r.err;
  const int64_t found = UtcOfIso(rows[0][1]);
  EXPECT_LE(std::llabs(found - (kFirstDay * 86400 + int64_t(c.at))), 1) << r.out;
  EXPECT_EQ(r.status, 0) << r.out << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Recordings, EnfFinds,
    ::testing::Values(Recording{"Sim8kWhite25", Wander::Simulator, 8000, false, 25,
                                SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 86400 + 3600 * 5 + 17},
                      Recording{"Sim44kSpeech30Flac", Wander::Simulator, 44100, true, 30,
                                SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 3 * 86400 + 12345},
                      Recording{"Sim48kWhite30Ogg", Wander::Simulator, 48000, false, 30,
                                SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, 6 * 86400 + 70000},
                      Recording{"Sim48kSpeech20", Wander::Simulator, 48000, true, 20,
                                SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 2 * 86400 + 40000},
                      Recording{"Slow8kSpeech30", Wander::Slow, 8000, true, 30,
                                SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 4 * 86400 + 50000},
                      Recording{"Slow8kWhite30", Wander::Slow, 8000, false, 30,
                                SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 1 * 86400 + 777},
                      Recording{"Slow44kWhite20Flac", Wander::Slow, 44100, false, 20,
                                SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 5 * 86400 + 60000},
                      Recording{"Slow48kSpeech25", Wander::Slow, 48000, true, 25,
                                SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 3 * 86400 + 80000}),
    [](const ::testing::TestParamInfo<Recording>& i) { return std::string(i.param.name); });

std::string Recorded(const TempDir& dir, const std::vector<double>& hz, int rate, const char* name,
                     double clockError = 0.0005, double underNoiseDb = 25) {
  humtest::Hum hum;
  hum.rate = rate;
  hum.clockError = clockError;
  hum.underNoiseDb = underNoiseDb;
  const std::string clip = dir.File(name);
  humtest::WriteRecording(clip, humtest::HumSamples(hz, hum), hum);
  return clip;
}

// A recording made from a log that is not among those searched is no clear match.
TEST(Enf, ForeignRecordingIsNoClearMatch) {
  for (Wander wander : {Wander::Simulator, Wander::Slow}) {
    const Week week(wander), other(wander, 8);
    const std::string clip =
        Recorded(week.dir, other.Slice(2 * 86400 + 5000, 302), 8000, "other.wav");
    const ToolRun r = Tool(week.dir, With({"enf", clip, "--utc-offset", "+00:00"}, week.logs));
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("\nno clear match: "), std::string::npos) << r.out;
  }
}

// 30 s cut out of the middle of 500 s: the whole recording matches nowhere well, but
// one half does, and the pieces of the other half lie 30 s away from where it puts them.
TEST(Enf, SegmentsShowACut) {
  const Week week(Wander::Simulator);
  const size_t at = 3 * 86400 + 20000;
  std::vector<double> hz = week.Slice(at, 250);
  const std::vector<double> after = week.Slice(at + 280, 252);
  hz.insert(hz.end(), after.begin(), after.end());
  const std::string clip = Recorded(week.dir, hz, 8000, "cut.wav");
  const ToolRun r =
      Tool(week.dir,
           With({"enf", clip, "--utc-offset", "+00:00", "--segments", "100", "--csv"}, week.logs));
  const size_t pieces = r.out.find("\n\n");
  ASSERT_NE(pieces, std::string::npos) << r.out;
  EXPECT_EQ(r.out.substr(pieces + 2, r.out.find('\n', pieces + 2) - pieces - 2),
            "from_s,to_s,start,shift_s,correlation,correlation_there");
  const auto rows = CsvRows(r.out.substr(pieces + 2));
  // The pieces wholly before the cut, [0, 100) and [100, 200), or those wholly after it;
  // [200, 300) holds both sides. Each found where it was recorded, 30 s from the anchor.
  std::vector<std::string> listed;
  const int64_t day = kFirstDay * 86400;
  for (const auto& row : rows) {
    if (row[0] == "200") continue;
    listed.push_back(row[0]);
    const int64_t from = std::stoi(row[0]);
    EXPECT_LE(std::abs(std::abs(std::stoi(row[3])) - 30), 1) << row[3];
    const int64_t truth = day + int64_t(at) + from + (from >= 250 ? 30 : 0);
    EXPECT_LE(std::llabs(UtcOfIso(row[2]) - truth), 1) << r.out;
  }
  const std::vector<std::string> before{"0", "100"}, after30{"300", "400"};
  EXPECT_TRUE(listed == before || listed == after30) << r.out;
}

// Without a cut, pieces of a minute find look-alikes near the true start, but none that
// stands far enough above it to be told.
TEST(Enf, SegmentsOfAWholeRecordingAgree) {
  const Week week(Wander::Slow);
  const std::string clip =
      Recorded(week.dir, week.Slice(3 * 86400 + 20000, 602), 8000, "whole.wav");
  const ToolRun r =
      Tool(week.dir, With({"enf", clip, "--utc-offset", "+00:00", "--segments", "60"}, week.logs));
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("\npieces of 60 s: 0 of 10 disagree, held against the start "
                       "2024-03-04T05:33:20+00:00 of the whole recording\n"),
            std::string::npos)
      << r.out;
}

// A log with a gap, and a later one overlapping its end: the recording made from the time
// line that csv (as gridtime) reads is found there, although the first log holds other
// values in the overlap.
TEST(Enf, MatchesOnTheTimeLineOfTheAnalysis) {
  TempDir dir;
  const int64_t day = kFirstDay * 86400;
  std::vector<double> first = humtest::SlowWander(3600, 1.2, 21);
  for (size_t i = 2250; i < 2270; ++i) first[i] = 0;  // "00000": no value
  humtest::WriteLog(dir.File("a.txt"), Header(day), first);
  humtest::WriteLog(dir.File("b.txt"), Header(day + 2400), humtest::SlowWander(3600, 1.2, 22));
  const std::vector<std::string> logs{dir.File("a.txt"), dir.File("b.txt")};
  const ToolRun csv = Tool(dir, With({"csv", "--utc-offset", "+00:00"}, logs));
  ASSERT_EQ(csv.status, 0) << csv.err;
  std::vector<double> line(6000, 0);  // seconds from the day's start, as csv tells them
  for (const auto& row : CsvRows(csv.out)) line[size_t(UtcOfIso(row[0]) - day)] = std::stod(row[2]);
  EXPECT_EQ(line[2260], 0);  // the gap
  std::vector<double> hz(line.begin() + 2200, line.begin() + 2602);
  for (size_t i = 1; i < hz.size(); ++i)
    if (hz[i] == 0) hz[i] = hz[i - 1];  // the grid went on meanwhile
  const std::string clip = Recorded(dir, hz, 8000, "clip.wav");
  const ToolRun r = Tool(dir, With({"enf", clip, "--utc-offset", "+00:00", "--csv"}, logs));
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  ASSERT_FALSE(CsvRows(r.out).empty()) << r.err;
  EXPECT_LE(std::llabs(UtcOfIso(CsvRows(r.out)[0][1]) - (day + 2200)), 1) << r.out;
}

// The trace alone: a row a second, the frequency empty where the window does not fit.
TEST(Enf, TraceAlone) {
  TempDir dir;
  std::vector<double> hz(62);
  for (size_t i = 0; i < hz.size(); ++i) hz[i] = 50.01 + 0.0005 * double(i);
  const std::string clip = Recorded(dir, hz, 8000, "clip.flac", 0, 10);
  const ToolRun r = Tool(dir, {"enf", clip, "--trace", "--csv"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "second,frequency_hz,quality_db");
  const auto rows = CsvRows(r.out);
  ASSERT_EQ(rows.size(), 61u);  // the recording ends a second before its values
  EXPECT_EQ(rows[0][0], "0");
  EXPECT_EQ(rows[0][1], "");
  for (size_t i = 10; i < 50; ++i) {
    EXPECT_EQ(rows[i][0], std::to_string(i));
    EXPECT_NEAR(std::stod(rows[i][1]), hz[i], 0.002) << i;
    EXPECT_GT(std::stod(rows[i][2]), 9) << i;
  }
}

// --plot: the logs' values in red and the recording's trace in blue.
TEST(Enf, PlotShowsBothTraces) {
  const Week week(Wander::Simulator);
  const std::string clip = Recorded(week.dir, week.Slice(86400, 182), 8000, "clip.wav");
  const std::string png = week.dir.File("match.png");
  const ToolRun r = Tool(week.dir, With({"enf", clip, "--plot", png}, week.logs));
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  const DecodedPng image = DecodePng(week.dir.Read("match.png"));
  ASSERT_EQ(image.width, 1100);
  ASSERT_EQ(image.height, 562);
  auto count = [&](chart::TColor colour) {
    const chart::Rgb want = chart::kPalette[colour];
    size_t n = 0;
    for (uint8_t i : image.indices) {
      const png_color& c = image.palette.at(i);
      n += c.red == want.r && c.green == want.g && c.blue == want.b;
    }
    return n;
  };
  const size_t red = count(chart::clRed), blue = count(chart::clBlue);
  EXPECT_GT(red, 300u);
  EXPECT_GT(blue, 300u);
}

// A wrong command line says what is wrong and exits with 2.
TEST(Enf, WrongCommandLines) {
  TempDir dir;
  const std::string clip = Recorded(dir, std::vector<double>(30, 50.0), 8000, "clip.wav");
  const std::string log = dir.File("log.txt");
  humtest::WriteLog(log, "01.03.2024 00:00:00", std::vector<double>(100, 50.0));
  const struct {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{"enf"}, "no recording given"},
      {{"enf", clip}, "no log file given"},
      {{"enf", clip, "--trace", log}, "--trace takes the recording alone"},
      {{"enf", clip, "--trace", "--segments", "60"}, "--trace goes without"},
      {{"enf", clip, log, "--nominal", "55"}, "--nominal wants 50 or 60"},
      {{"enf", clip, log, "--harmonic", "5"}, "--harmonic wants auto, 1, 2, 3 or 4"},
      {{"enf", clip, log, "--top", "0"}, "--top wants a whole number from 1 to 100"},
      {{"enf", clip, log, "--segments", "5"}, "--segments wants a whole number from 20"},
      {{"enf", clip, log, "--plot", "m.gif"}, "--plot wants a file name ending in .png or .bmp"},
      {{"enf", clip, log, "--ymin", "49"}, "unknown option: --ymin"},
  };
  for (const auto& c : cases) {
    const ToolRun r = Tool(dir, c.args);
    EXPECT_EQ(r.status, 2) << c.error;
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
  }
}

// Too short a recording, or one without hum, has too few usable seconds for a match.
TEST(Enf, NoHumNoMatch) {
  TempDir dir;
  const std::string log = dir.File("log.txt");
  humtest::WriteLog(log, "01.03.2024 00:00:00", humtest::SlowWander(3600, 1.2, 3));
  const std::string shortClip = Recorded(dir, humtest::SlowWander(20, 1.2, 3), 8000, "short.wav");
  humtest::Hum quiet;
  humtest::WriteRecording(dir.File("noise.wav"), std::vector<float>(8000 * 60, 0.0f), quiet);
  // 18 s: three windows of 16 s fit.
  const std::pair<std::string, std::string> cases[] = {{shortClip, "3"},
                                                       {dir.File("noise.wav"), "0"}};
  for (const auto& [clip, usable] : cases) {
    const ToolRun r = Tool(dir, {"enf", clip, log});
    EXPECT_EQ(r.status, 1) << clip;
    EXPECT_NE(r.out.find("\nno clear match: the recording has " + usable +
                         " usable seconds, a match needs 20\n"),
              std::string::npos)
        << r.out;
  }
}

// What is no recording says so, with its name; exit 1.
TEST(Enf, UnreadableRecordings) {
  TempDir dir;
  const std::string log = dir.File("log.txt");
  humtest::WriteLog(log, "01.03.2024 00:00:00", std::vector<double>(100, 50.0));
  dir.Write("text.wav", "this is no sound\n");
  humtest::Hum slow;
  slow.rate = 4000;
  humtest::WriteRecording(dir.File("slow.wav"), std::vector<float>(4000 * 30, 0.1f), slow);
  const struct {
    std::string clip, error;
  } cases[] = {
      {dir.File("text.wav"), ""},
      {dir.File("none.wav"), ""},
      {dir.File("slow.wav"), "a sample rate of 4000 Hz is below the 8000 Hz"},
  };
  for (const auto& c : cases) {
    const ToolRun r = Tool(dir, {"enf", c.clip, log});
    EXPECT_EQ(r.status, 1) << c.clip;
    EXPECT_EQ(r.err.rfind(c.clip + ": " + c.error, 0), 0u) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace

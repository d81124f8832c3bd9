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

std::string Iso(int64_t utc) {
  analysis::Zone zone = analysis::Zone::Fixed(0);
  return analysis::IsoTime(utc, zone);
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

}  // namespace

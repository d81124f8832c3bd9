// The live grid analysis against tavrolin-tool on the same values: the recorder records
// through a fake port, the watch follows it, and the tool then reads the logs it wrote.
#include "gridwatch/gridwatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "live/liverecorder.h"
#include "platform/datetime.h"
#include "platform/numtext.h"
#include "tests/support/fakeview.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/logfiles.h"
#include "tests/support/tempdir.h"
#include "tools/cli/tool.h"

namespace {

struct Heard : GridWatchListener {
  void GridTimeMoved(const std::string& json, bool newMinute) override {
    gridTimes.push_back(json);
    minutes += newMinute;
  }
  void EventFound(const std::string& json, const std::string& line) override {
    events.push_back(json);
    lines.push_back(line);
  }
  std::vector<std::string> gridTimes, events, lines;
  int minutes = 0;
};

// What tavrolin-tool prints for `args`, as CSV rows without the header, split.
std::vector<std::vector<std::string>> Tool(const std::vector<std::string>& args) {
  std::FILE* out = std::tmpfile();
  EXPECT_EQ(cli::Run(args, out, stderr), cli::kExitOk);
  std::rewind(out);
  std::vector<std::vector<std::string>> rows;
  char line[1024];
  for (bool header = true; std::fgets(line, sizeof line, out); header = false) {
    if (header) continue;
    std::stringstream cells(std::string(line, std::strlen(line) - 1));
    std::vector<std::string>& row = rows.emplace_back();
    for (std::string cell; std::getline(cells, cell, ',');) row.push_back(cell);
  }
  std::fclose(out);
  return rows;
}

std::string EventJson(const std::vector<std::string>& f) {
  return "{\"start\":\"" + f[0] + "\",\"direction\":\"" + f[1] + "\",\"f_start_hz\":" + f[2] +
         ",\"extreme_hz\":" + f[3] + ",\"extreme_at\":\"" + f[4] + "\",\"delta_mhz\":" + f[5] +
         ",\"max_rocof_hz_s\":" + f[6] + "}";
}

class GridWatchTest : public ::testing::Test {
 protected:
  TempDir dir;
  plat::FixedClock clock{{2024, 3, 15, 14, 3, 27, 0}};
  RecorderState s;
  FakeView view;
  FakePort port;
  LiveRecorder live{s, view, port};
  GridWatch watch;
  Heard heard;

  GridWatchTest() {
    plat::SetClock(&clock);
    plat::SetDecimalSeparator('.');
    s.XMax = 2;
    s.YMin = 49.5;
    s.YMax = 50.5;
    live.SetLogFolder(dir.path.string());
    live.AddObserver(&watch);
    watch.AddListener(&heard);
  }
  ~GridWatchTest() override { plat::SetClock(nullptr); }

  void Send(int period, int times = 1) {
    std::string bytes;
    for (int i = 0; i < times; ++i) bytes += std::to_string(period) + "\r\n";
    port.waiting += bytes;
    live.RxChar(static_cast<int>(port.waiting.size()));
  }
  std::vector<std::string> Logs() const { return LogsIn(dir.path, true); }
};

// Drops and rises, a loss of the device in between, odd lines: the live watch and the
// tool find the same events and the same grid time, span by span.
TEST_F(GridWatchTest, TheToolAndTheLiveWatchAgree) {
  live.Start("/dev/ttyUSB0");
  Send(20000, 31);  // the first is not logged: nothing before it to compare with
  Send(20020);      // -50 mHz
  Send(20040, 90);  // -100 mHz, held
  Send(20000, 70);  // back: a rise of 100 mHz
  Send(19998, 30);  // a step of 10 mHz: no event
  Send(20002, 30);
  live.DeviceLost("unplugged");
  clock.Set({2024, 3, 15, 15, 0, 0, 0});
  live.Tick();  // back: a new log
  ASSERT_EQ(Logs().size(), 2u);
  Send(19996, 40);  // 50.010 Hz
  Send(20060, 80);  // a drop of 160 mHz at once
  live.Stop();

  std::vector<std::string> logs = Logs();
  std::vector<std::string> args{"events", "--csv"};
  args.insert(args.end(), logs.begin(), logs.end());
  const auto events = Tool(args);
  ASSERT_EQ(events.size(), 3u);
  std::vector<std::string> expected;
  for (const auto& row : events) expected.push_back(EventJson(row));
  EXPECT_EQ(heard.events, expected);
  EXPECT_EQ(heard.lines.size(), 3u);
  EXPECT_EQ(heard.lines[0].rfind("frequency event: drop from 50.000 Hz to 49.900 Hz (-99.8 mHz", 0),
            0u)
      << heard.lines[0];

  args[0] = "gridtime";
  const auto spans = Tool(args);
  ASSERT_EQ(spans.size(), 3u);  // two spans and "all"
  // The last grid time of each span: its deviation, its start.
  const std::string first = heard.gridTimes[251 - 1], last = heard.gridTimes.back();
  EXPECT_NE(first.find("\"deviation_s\":" + spans[0][3] + ","), std::string::npos) << first;
  EXPECT_NE(first.find("\"span_start\":\"" + spans[0][0] + "\""), std::string::npos) << first;
  EXPECT_NE(last.find("\"deviation_s\":" + spans[1][3] + ","), std::string::npos) << last;
  EXPECT_NE(last.find("\"span_start\":\"" + spans[1][0] + "\""), std::string::npos) << last;
  EXPECT_EQ(heard.gridTimes.size(), 251u + 120u);
}

// Values placed by their time marks: a silence within a log leaves its seconds without a
// value, and the span after it begins anew for the live watch as for the tool.
TEST_F(GridWatchTest, ASilenceWithinALogBeginsASpanForBoth) {
  live.Start("/dev/ttyUSB0");
  for (int i = 0; i < 11; ++i) {  // the first is not logged
    clock.Advance(1000);
    Send(20000);
  }
  clock.Advance(5000);
  for (int i = 0; i < 10; ++i) {
    Send(19996);
    clock.Advance(1000);
  }
  live.Stop();
  ASSERT_EQ(Logs().size(), 1u);
  const auto spans = Tool({"gridtime", "--csv", Logs()[0]});
  ASSERT_EQ(spans.size(), 3u);  // two spans and "all"
  const std::string last = heard.gridTimes.back();
  EXPECT_NE(last.find("\"deviation_s\":" + spans[1][3] + ","), std::string::npos) << last;
  EXPECT_NE(last.find("\"span_start\":\"" + spans[1][0] + "\""), std::string::npos) << last;
}

// A day's logs follow each other without a break: the span goes on at midnight; a second
// start, though its log begins right after the first one's last line, begins a new span.
TEST_F(GridWatchTest, SpansGoOnAtMidnightOnly) {
  clock.Set({2024, 3, 15, 23, 59, 50, 0});
  live.Start("/dev/ttyUSB0");
  Send(20000, 11);  // 10 logged: 23:59:50 .. 23:59:59
  clock.Set({2024, 3, 16, 0, 0, 0, 0});
  Send(19996, 5);  // into the new day's log, 00:00:00 on
  ASSERT_EQ(Logs().size(), 2u);
  EXPECT_NE(heard.gridTimes.back().find("\"span_start\":\"2024-03-15T23:59:50"), std::string::npos)
      << heard.gridTimes.back();
  live.Stop();
  clock.Set({2024, 3, 16, 0, 0, 5, 0});
  live.Start("/dev/ttyUSB0");
  Send(20000, 3);
  EXPECT_NE(
      heard.gridTimes.back().find("\"deviation_s\":0.000000,\"span_start\":\"2024-03-16T00:00:05"),
      std::string::npos)
      << heard.gridTimes.back();
  EXPECT_GE(heard.minutes, 3);  // each span's first value, and the new minute at midnight
}

// A full disk keeps values out of the log: they have no second there, and the log after
// the gap begins a new span. A limit on the size of this process's files stands in for it.
TEST_F(GridWatchTest, ValuesTheLogCouldNotTakeAreLeftOut) {
  std::string why;
  if (!FileSizeLimit::Available(why)) GTEST_SKIP() << why;
  FileSizeLimit limit;
  limit.Set(100);
  live.Start("/dev/ttyUSB0");
  Send(20000, 41);
  live.Tick();
  clock.Set({2024, 3, 15, 14, 4, 30, 0});
  limit.Lift();
  live.Tick();  // writing works again: a new log after the gap
  Send(19996, 20);
  live.Stop();
  ASSERT_EQ(Logs().size(), 2u);

  std::vector<std::string> args{"gridtime", "--csv"};
  for (const std::string& log : Logs()) args.push_back(log);
  const auto spans = Tool(args);
  ASSERT_EQ(spans.size(), 3u);
  const int logged = std::stoi(spans[2][2]);
  EXPECT_LT(logged, 60);
  EXPECT_EQ(heard.gridTimes.size(), size_t(logged));  // one a value the logs hold
  EXPECT_NE(heard.gridTimes.back().find("\"deviation_s\":" + spans[1][3] + ",\"span_start\":\"" +
                                        spans[1][0] + "\""),
            std::string::npos)
      << heard.gridTimes.back();
}

}  // namespace

// The recorder's time marks and its watch on the clock, on fake wall and monotonic clocks:
// which values get a mark, what a clock step or an unsynchronised clock does to the log
// and the status.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "live/clockwatch.h"
#include "live/liverecorder.h"
#include "live/timemarks.h"
#include "platform/datetime.h"
#include "platform/numtext.h"
#include "tests/support/fakeview.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/logfiles.h"
#include "tests/support/tempdir.h"

namespace {

const char* const kLog = "NetzLog_20240315_140327.txt";

class Marks : public ::testing::Test {
 protected:
  TempDir dir;
  plat::FixedClock clock{{2024, 3, 15, 14, 3, 27, 0}};
  RecorderState s;
  FakeView view;
  FakePort port;
  LiveRecorder live{s, view, port};

  Marks() {
    plat::SetClock(&clock);
    plat::SetDecimalSeparator('.');
    clock.SetUtcOffset(60);
    s.XMax = 2;
    s.YMin = 49.5;
    s.YMax = 50.5;
    live.SetLogFolder(dir.path.string());
  }
  ~Marks() override { plat::SetClock(nullptr); }

  // Values are compared with 50 Hz from the first on; no change of date is due.
  void StartPrimed() {
    live.Start("/dev/ttyUSB0");
    s.PrevFrequency = 50;
    live.SetLastDate(plat::Date());
  }
  void Receive(const std::string& line) {
    port.waiting += line + "\r\n";
    live.RxChar(static_cast<int>(port.waiting.size()));
  }
  // The marks of a log after its format's line.
  std::string MarksOf(const std::string& log) const {
    const std::string text = dir.Read(log.substr(0, log.size() - 4) + ".marks");
    const std::string first = std::string(kMarksFormat) + "\n";
    EXPECT_EQ(text.compare(0, first.size(), first), 0) << text;
    return text.substr(std::min(first.size(), text.size()));
  }
  // The value numbers of a log's marks.
  std::vector<int> MarkedOf(const std::string& log) const {
    std::vector<int> numbers;
    const std::string marks = MarksOf(log);
    for (size_t at = 0; at < marks.size(); at = marks.find('\n', at) + 1)
      numbers.push_back(std::stoi(marks.substr(at)));
    return numbers;
  }
  int Notes(const std::string& text) const {
    return static_cast<int>(std::count(view.notes.begin(), view.notes.end(), text));
  }
};

struct Arrival {
  int afterMs;       // since the line before (the start for the first)
  std::string line;  // "20000" is a value
  int repeat = 1;
};

std::vector<Arrival> Every(int ms, int n) {
  return {{ms, "20000", n}};
}

// Which values get a mark, for lines coming as devices send them.
TEST_F(Marks, FollowTheArrivals) {
  struct Case {
    const char* name;
    std::vector<Arrival> arrivals;
    std::vector<int> marked;
    std::string firstMarks;  // the beginning of the marks file, when given
  } cases[] = {
      {"one a second", Every(1000, 5), {1}, "1 2024-03-15T14:03:28.000+01:00\n"},
      {"within half a second of the count",
       {{1000, "20000"}, {1300, "20000"}, {700, "20000"}, {1499, "20000"}, {501, "20000"}},
       {1},
       ""},
      {"an undecodable line",
       {{1000, "20000", 2}, {1000, "2x000"}, {1000, "20000", 2}},
       {1, 3},
       "1 2024-03-15T14:03:28.000+01:00\n3 2024-03-15T14:03:31.000+01:00\n"},
      {"a line the gate rejects, and the one after it that jumps back",
       {{1000, "20000", 2}, {1000, "19607"}, {1000, "20000", 2}},
       {1, 3},
       ""},
      {"a silence of 5 s",
       {{1000, "20000", 3}, {6000, "20000"}, {1000, "20000"}},
       {1, 4},
       "1 2024-03-15T14:03:28.000+01:00\n4 2024-03-15T14:03:36.000+01:00\n"},
      {"lines 1.002 s apart", Every(1002, 600), {1, 251, 501}, ""},
      {"at least one every ten minutes", Every(1000, 1300), {1, 601, 1201}, ""},
      {"faster than one a second: at most one a second", Every(100, 25), {1, 11, 21}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (auto& e : std::filesystem::directory_iterator(dir.path)) std::filesystem::remove(e.path());
    clock.Set({2024, 3, 15, 14, 3, 27, 0});
    StartPrimed();
    for (const Arrival& a : c.arrivals)
      for (int i = 0; i < a.repeat; ++i) {
        clock.Advance(a.afterMs);
        Receive(a.line);
      }
    live.Stop();
    ASSERT_EQ(LogsIn(dir.path), std::vector<std::string>{kLog});
    EXPECT_EQ(MarkedOf(kLog), c.marked);
    if (!c.firstMarks.empty()) {
      EXPECT_EQ(MarksOf(kLog).substr(0, c.firstMarks.size()), c.firstMarks);
    }
  }
}

TEST_F(Marks, AChangeOfTheOffsetFromUtcIsMarked) {
  StartPrimed();
  clock.Advance(1000);
  Receive("20000");
  clock.Advance(1000);
  clock.SetUtcOffset(120);  // the wall clock goes on; a zone change would step it too
  Receive("20000");
  live.Stop();
  EXPECT_EQ(MarksOf(kLog), "1 2024-03-15T14:03:28.000+01:00\n2 2024-03-15T14:03:29.000+02:00\n");
}

// The log's own failure is the marks' failure: values the disk could not take have no
// mark, the first after the gap has one in the new log, and a log removed as empty
// takes its marks along.
TEST_F(Marks, FailWithTheLog) {
  std::string why;
  if (!FileSizeLimit::Available(why)) GTEST_SKIP() << why;
  FileSizeLimit limit;
  StartPrimed();
  for (int i = 0; i < 2; ++i) {
    clock.Advance(1000);
    Receive("20000");
  }
  live.Tick();
  limit.Set(0);
  for (int i = 0; i < 20; ++i) {
    clock.Advance(1000);
    Receive("20000");
    live.Tick();
  }
  limit.Lift();
  clock.Advance(500);
  live.Tick();
  for (int i = 0; i < 2; ++i) {
    clock.Advance(1000);
    Receive("20000");
  }
  live.Stop();
  const std::vector<std::string> logs = LogsIn(dir.path);
  ASSERT_EQ(logs.size(), 2u) << view.notes.back();
  EXPECT_EQ(MarksOf(logs[0]), "1 2024-03-15T14:03:28.000+01:00\n");
  EXPECT_EQ(MarksOf(logs[1]), "1 2024-03-15T14:03:50.500+01:00\n");
}

TEST_F(Marks, AnEmptyLogTakesItsMarksAlong) {
  live.Start("/dev/ttyUSB0");
  Receive("20000");  // the first value has nothing to compare with and is not logged
  live.Stop();
  EXPECT_TRUE(std::filesystem::is_empty(dir.path));
}

// A stray marks file of a log's name is nobody's to overwrite: the log takes the next
// name.
TEST_F(Marks, AMarksFileThereAlreadyIsLeftAlone) {
  dir.Write("NetzLog_20240315_140327.marks", "someone else's\n");
  StartPrimed();
  clock.Advance(1000);
  Receive("20000");
  live.Stop();
  EXPECT_EQ(dir.Read("NetzLog_20240315_140327.marks"), "someone else's\n");
  EXPECT_FALSE(std::filesystem::exists(dir.File(kLog)));
  EXPECT_EQ(MarkedOf("NetzLog_20240315_140327_2.txt"), std::vector<int>{1});
}

TEST(StepText, SignAndAmount) {
  const struct {
    int64_t ms;
    const char* text;
  } cases[] = {
      {7203200, "clock stepped by +2 h 0 min 3.2 s"},
      {-3200, "clock stepped by -3.2 s"},
      {1000, "clock stepped by +1.0 s"},
      {-60000, "clock stepped by -1 min 0.0 s"},
      {3599960, "clock stepped by +1 h 0 min 0.0 s"},  // rounded to the tenth
      {90049, "clock stepped by +1 min 30.0 s"},
      {-86400000, "clock stepped by -24 h 0 min 0.0 s"},
  };
  for (const auto& c : cases) EXPECT_EQ(StepText(c.ms), c.text) << c.ms;
}

TEST(ClockWatchRule, AStepIsAPartingOfASecondOrMore) {
  plat::FixedClock c({2024, 3, 15, 14, 3, 27, 0});
  ClockWatch watch;
  watch.Begin(c.ReadAll());
  auto after = [&](int64_t ms, int64_t stepMs) {
    c.Advance(ms);
    c.StepBy(stepMs);
    return watch.Step(c.ReadAll());
  };
  EXPECT_EQ(after(1000, 0), 0);
  EXPECT_EQ(after(1000, 999), 0) << "999 ms apart";
  EXPECT_EQ(after(1000, 1000), 1000);
  EXPECT_EQ(after(0, -5000), -5000);
  EXPECT_EQ(after(3600000, 0), 0) << "a long silence with both clocks going";
  EXPECT_EQ(after(1000, 600), 0);
  EXPECT_EQ(after(1000, 600), 0) << "small corrections never add up to a step";
}

struct StepCase {
  const char* name;
  plat::LocalTime to;  // the wall clock, a second before the next line
  std::string status;
  std::vector<std::string> logs;
  std::string stepMarks;  // of the log holding the values after the step
};

class ClockSteps : public Marks, public ::testing::WithParamInterface<StepCase> {};

// Five values a second apart from 14:03:28 on, then the wall clock is set, then two more.
TEST_P(ClockSteps, AreSaidOnceAndMarkTheNextValue) {
  const StepCase& c = GetParam();
  StartPrimed();
  for (int i = 0; i < 5; ++i) {
    clock.Advance(1000);
    Receive("20000");
  }
  clock.Step(c.to);
  for (int i = 0; i < 2; ++i) {
    clock.Advance(1000);
    Receive("20000");
  }
  EXPECT_EQ(view.status, c.status);
  EXPECT_EQ(Notes(c.status), 1);
  live.Stop();
  EXPECT_EQ(LogsIn(dir.path), c.logs);
  for (const std::string& log : c.logs) {
    if (log != kLog || c.logs.size() == 1)
      EXPECT_EQ(MarksOf(log), c.stepMarks) << log;
    else
      EXPECT_EQ(MarksOf(log), "1 2024-03-15T14:03:28.000+01:00\n") << "before the step";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ClockSteps,
    ::testing::Values(
        StepCase{"forwards",
                 {2024, 3, 15, 16, 3, 35, 200},
                 "clock stepped by +2 h 0 min 3.2 s",
                 {kLog},
                 "1 2024-03-15T14:03:28.000+01:00\n6 2024-03-15T16:03:36.200+01:00\n"},
        StepCase{"backwards within the log",
                 {2024, 3, 15, 14, 3, 28, 800},
                 "clock stepped by -3.2 s",
                 {kLog},
                 "1 2024-03-15T14:03:28.000+01:00\n6 2024-03-15T14:03:29.800+01:00\n"},
        StepCase{"backwards before the log's start",
                 {2024, 3, 15, 14, 2, 32, 0},
                 "clock stepped by -1 min 0.0 s",
                 {"NetzLog_20240315_140233.txt", kLog},
                 "1 2024-03-15T14:02:33.000+01:00\n"},
        StepCase{"forwards across midnight",
                 {2024, 3, 16, 0, 0, 9, 0},
                 "clock stepped by +9 h 56 min 37.0 s",
                 {kLog, "NetzLog_20240316_000010.txt"},
                 "1 2024-03-16T00:00:10.000+01:00\n"},
        StepCase{"backwards across midnight",
                 {2024, 3, 14, 23, 59, 0, 0},
                 "clock stepped by -14 h 4 min 32.0 s",
                 {"NetzLog_20240314_235901.txt", kLog},
                 "1 2024-03-14T23:59:01.000+01:00\n"}),
    [](const auto& info) {
      std::string name = info.param.name;
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

TEST_F(Marks, AnUnsynchronisedClockIsShownWhileItIsSo) {
  struct Heard : RecordingObserver {
    std::vector<std::string> clock;
    void ClockNoted(const std::string& text) override { clock.push_back(text); }
  } heard;
  live.AddObserver(&heard);
  clock.SetSync(plat::ClockSync::NotSynchronised);
  StartPrimed();
  EXPECT_EQ(view.status, "clock not synchronised");
  for (int i = 0; i < 3; ++i) {
    clock.Advance(1000);
    Receive("20000");  // recording goes on
    live.Tick();
  }
  EXPECT_EQ(dir.Read(kLog).size(), 21u + 3 * 7);
  EXPECT_EQ(Notes("clock not synchronised"), 1);
  port.sight.present = false;
  live.DeviceLost("gone");
  EXPECT_EQ(view.status, "waiting for /dev/ttyUSB0 since 14:03:30; clock not synchronised");
  clock.SetSync(plat::ClockSync::Synchronised);
  live.Tick();  // while the device is away the clock is not looked at
  EXPECT_EQ(view.status, "waiting for /dev/ttyUSB0 since 14:03:30; clock not synchronised");
  port.sight.present = true;
  live.Tick();  // back
  EXPECT_EQ(view.status,
            "/dev/ttyUSB0 back at 14:03:30 after a loss at 14:03:30; clock not synchronised");
  live.Tick();
  EXPECT_EQ(view.status, "/dev/ttyUSB0 back at 14:03:30 after a loss at 14:03:30");
  EXPECT_EQ(Notes("clock synchronised"), 1);
  clock.SetSync(plat::ClockSync::NotSynchronised);
  live.Tick();
  live.Stop();
  live.RemoveObserver(&heard);
  EXPECT_EQ(heard.clock, (std::vector<std::string>{"clock not synchronised", "clock synchronised",
                                                   "clock not synchronised"}));
}

}  // namespace

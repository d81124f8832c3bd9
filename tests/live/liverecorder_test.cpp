// The live recorder's rules without a window or a device: received bytes go in, the
// fields, the chart and the log files come out.
#include "live/liverecorder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "chart/grhilf.h"
#include "live/commport.h"
#include "platform/datetime.h"
#include "platform/numtext.h"
#include "tests/support/fakeview.h"
#include "tests/support/tempdir.h"

namespace {

const char* const kHeader = "15.03.2024 14:03:27\r\n";
const char* const kLog = "NetzLog_20240315_140327.txt";

class LiveCore : public ::testing::Test {
 protected:
  TempDir dir;
  std::filesystem::path savedCwd = std::filesystem::current_path();
  plat::FixedClock clock{{2024, 3, 15, 14, 3, 27, 0}};
  RecorderState s;
  FakeView view;
  FakePort port;
  LiveRecorder live{s, view, port};

  LiveCore() {
    std::filesystem::current_path(dir.path);  // the log goes to the current folder
    plat::SetClock(&clock);
    plat::SetDecimalSeparator('.');
    s.XMax = 2;
    s.YMin = 49.5;
    s.YMax = 50.5;
  }
  ~LiveCore() override {
    plat::SetClock(nullptr);
    std::filesystem::current_path(savedCwd);
  }

  void At(int h, int m, int sec, int day = 15) { clock.Set({2024, 3, day, h, m, sec, 0}); }
  // Starts as if values had been received today already: the next value is compared
  // with 50 Hz and no change of date is due.
  void StartPrimed() {
    live.Start("/dev/ttyUSB0");
    s.PrevFrequency = 50;
    live.SetLastDate(plat::Date());
  }
  // The device sends `bytes`, and the port reports them in one notification.
  void Receive(const std::string& bytes) {
    port.waiting += bytes;
    live.RxChar(static_cast<int>(port.waiting.size()));
  }
  int RedPixels() const {
    int n = 0;
    for (uint8_t p : s.ChartBmp->Pixels()) n += p == chart::clRed;
    return n;
  }
};

TEST_F(LiveCore, ReceivedStreams) {
  struct Case {
    const char* name;
    std::vector<std::string> chunks;  // one notification each
    std::string logged;               // after the header
    std::string received;             // the received field afterwards
    std::vector<std::string> reports;
    double previous = 50;  // the value decoded before the first line
  } cases[] = {
      {"one line", {"20000\r\n"}, "20000\r\n", "14:03:27 20000", {}},
      {"LF alone ends a line", {"20000\n19990\n"}, "20000\r\n19990\r\n", "14:03:27 19990", {}},
      {"split over notifications, CR anywhere",
       {"200", "0\r0\r\n"},
       "20000\r\n",
       "14:03:27 20000",
       {}},
      {"other lengths dropped", {"\r\n2000\n200000\n19990\n"}, "19990\r\n", "14:03:27 19990", {}},
      {"17th character empties the line",
       {"12345678901234567\n", "1234567890123456719608\n"},
       "19608\r\n",
       "14:03:27 19608",
       {}},
      {"blanks are trimmed, the gate compares with the value before",
       {"  500\n  500\n  499\n"},
       "500\r\n500\r\n",
       "14:03:27 499",
       {},
       2000},
      {"a NUL is a character of the line",
       {std::string("\0"
                    "19990\n",
                    7)},
       "",
       "",
       {}},
      {"a jump of 1 Hz or more is shown, not logged", {"19607\r\n"}, "", "14:03:27 19607", {}},
      {"bad values are reported, the lines after them kept",
       {"12a45\r\n20000\r\n00000\r\n19990\r\n"},
       "20000\r\n19990\r\n",
       "14:03:27 19990",
       {"'12a45' ist kein gültiger Integerwert", "Gleitkommadivision durch Null"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view = FakeView();
    s.PrevFrequency = c.previous;
    live.Start("/dev/ttyUSB0");
    live.SetLastDate(plat::Date());
    for (const std::string& chunk : c.chunks) Receive(chunk);
    live.Stop();
    EXPECT_EQ(dir.Read(kLog), kHeader + c.logged);
    EXPECT_EQ(view.received, c.received);
    EXPECT_EQ(view.reports, c.reports);
  }
}

TEST_F(LiveCore, FieldsShowEachLine) {
  StartPrimed();
  EXPECT_TRUE(view.recording);
  EXPECT_EQ(port.DeviceName(), "/dev/ttyUSB0");
  EXPECT_EQ(view.startTime, "14:03:27");
  EXPECT_EQ(view.date, "15.03.2024");
  Receive("20000\r\n");
  EXPECT_EQ(view.received, "14:03:27 20000");
  EXPECT_EQ(view.frequency, "50.000");
  EXPECT_EQ(view.xValue, "0.0575");
  At(14, 36, 27);
  Receive("25600\r\n");  // 39.0625 Hz: shown, not drawn
  EXPECT_EQ(view.xValue, "0.6075");
  EXPECT_EQ(view.frequency, "39.063");
  live.Stop();
  EXPECT_FALSE(view.recording);
  EXPECT_FALSE(port.IsOpen());
  EXPECT_FALSE(live.LogOpen());
}

TEST_F(LiveCore, ChartIsShownOnceANotificationDrewAndInputActsAfterEach) {
  StartPrimed();
  Receive("20000\r\n20000\r\n20000\r\n");
  EXPECT_EQ(view.chartsReady, 1);
  EXPECT_EQ(view.messagePasses, 1);
  Receive("2000\r\n");  // nothing drawn: nothing to show
  EXPECT_EQ(view.chartsReady, 1);
  EXPECT_EQ(view.messagePasses, 2);
}

TEST_F(LiveCore, FirstLineAfterStartOfAnotherDayOpensASecondLog) {
  live.Start("/dev/ttyUSB0");  // the last line's date is not today's
  At(14, 3, 30);
  Receive("20000\r\n19990\r\n");
  live.Stop();
  EXPECT_EQ(dir.Read(kLog), kHeader);
  EXPECT_EQ(dir.Read("NetzLog_20240315_140330.txt"), "15.03.2024 14:03:30\r\n19990\r\n");
}

TEST_F(LiveCore, MidnightStartsANewLogCountedFromHourZero) {
  At(23, 59, 58, 14);
  live.Start("/dev/ttyUSB0");
  s.PrevFrequency = 50;
  Receive("20000\r\n");
  At(23, 59, 59, 14);
  Receive("19990\r\n");
  At(0, 0, 1, 15);
  Receive("20010\r\n");
  EXPECT_EQ(s.StartHour, 0);
  EXPECT_EQ(live.XOrigin(), plat::EncodeDate(2024, 3, 15));
  EXPECT_EQ(view.xValue, "0.0003");
  EXPECT_EQ(view.date, "15.03.2024");
  live.Stop();
  EXPECT_EQ(dir.Read("NetzLog_20240314_235958.txt"), "14.03.2024 23:59:58\r\n20000\r\n19990\r\n");
  EXPECT_EQ(dir.Read("NetzLog_20240315_000001.txt"), "15.03.2024 00:00:01\r\n20010\r\n");
}

TEST_F(LiveCore, NewLogLiftsThePen) {
  StartPrimed();
  Receive("20000\r\n");
  At(14, 33, 27);
  Receive("20000\r\n");
  ASSERT_GT(RedPixels(), 0);
  live.Stop();
  At(14, 40, 0);
  live.Start("/dev/ttyUSB0");
  Receive("20000\r\n");
  // Only a move: a line would join the fresh chart's origin to the value.
  EXPECT_EQ(RedPixels(), 0);
  At(15, 10, 0);
  Receive("20000\r\n");
  EXPECT_GT(RedPixels(), 0);
}

TEST_F(LiveCore, PartialLineSurvivesStopAndStart) {
  StartPrimed();
  Receive("200");
  live.Stop();
  At(14, 10, 0);
  live.Start("/dev/ttyUSB0");
  Receive("00\r\n");
  live.Stop();
  EXPECT_EQ(dir.Read("NetzLog_20240315_141000.txt"), "15.03.2024 14:10:00\r\n20000\r\n");
}

TEST_F(LiveCore, BacklogLargerThanTheReadBufferIsReadInTurns) {
  port.bufSize = 100;
  StartPrimed();
  std::string lines;
  for (int i = 0; i < 1000; ++i) lines += "20000\r\n";
  Receive(lines);
  live.Stop();
  EXPECT_EQ(dir.Read(kLog).size(), 21u + 1000 * 7);
  EXPECT_EQ(view.messagePasses, 1);
}

TEST_F(LiveCore, ReadFailureIsReported) {
  StartPrimed();
  port.readFails = true;
  Receive("20000\r\n");
  EXPECT_EQ(view.reports, std::vector<std::string>{"Error reading incoming data..."});
}

TEST_F(LiveCore, LogThatCannotBeCreatedLeavesThePortAlone) {
  std::filesystem::create_directory(dir.path / kLog);
  try {
    live.Start("/dev/ttyUSB0");
    ADD_FAILURE() << "no error";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Dateizugriff verweigert");
  }
  EXPECT_EQ(port.opens, 0);
  EXPECT_FALSE(view.recording);
}

TEST_F(LiveCore, PortThatCannotBeOpenedKeepsTheLogUntilTheNextStart) {
  port.openError = "Error accessing specified device (Error: 2) ";
  EXPECT_THROW(live.Start("/dev/none"), std::runtime_error);
  EXPECT_TRUE(live.LogOpen());
  EXPECT_FALSE(view.recording);
  port.openError.clear();
  At(14, 5, 0);
  live.Start("/dev/ttyUSB0");
  EXPECT_EQ(dir.Read(kLog), kHeader);
  EXPECT_TRUE(view.recording);
}

TEST_F(LiveCore, DeviceLostStopsAndSaysSoOnce) {
  StartPrimed();
  Receive("20000\r\n19990\r\n");
  live.DeviceLost("hang-up");
  live.DeviceLost("hang-up");
  EXPECT_FALSE(port.IsOpen());
  EXPECT_FALSE(view.recording);
  EXPECT_FALSE(live.LogOpen());
  ASSERT_EQ(view.reports.size(), 1u);
  EXPECT_EQ(view.reports[0],
            "The connection to /dev/ttyUSB0 was lost (hang-up). Recording has stopped; the log "
            "file NetzLog_20240315_140327.txt holds every value received until then.");
  EXPECT_EQ(dir.Read(kLog), std::string(kHeader) + "20000\r\n19990\r\n");
}

TEST_F(LiveCore, ObserversHearAcceptedValuesAndStatus) {
  struct Heard : RecordingObserver {
    std::vector<std::string> events;
    void ValueAccepted(plat::TDateTime when, const std::string& value, double hz) override {
      events.push_back(plat::TimeToStr(when) + " " + value + " " + plat::FormatFixed(hz, 7, 3));
    }
    void StatusChanged(RecordingStatus status) override {
      events.push_back(status == RecordingStatus::Recording ? "recording" : "stopped");
    }
  } heard;
  live.AddObserver(&heard);
  StartPrimed();
  Receive("20000\r\n19607\r\n");  // the second is gated out
  live.Stop();
  live.RemoveObserver(&heard);
  live.Start("/dev/ttyUSB0");
  EXPECT_EQ(heard.events,
            (std::vector<std::string>{"recording", "14:03:27 20000 50.000", "stopped"}));
}

TEST(CommPortSetUp, TheDevicesLine) {
  TComm comm;
  CommPort port(comm);
  EXPECT_EQ(comm.BaudRate(), br4800);
  EXPECT_EQ(comm.Parity(), paNone);
  EXPECT_EQ(comm.Stopbits(), sb10);
  EXPECT_EQ(comm.Databits(), da8);
  EXPECT_EQ(comm.MonitorEvents(), kAllCommEvents);
}

TEST(NewChartRule, StartsAtZeroHours) {
  RecorderState s;
  s.XMin = 7;
  s.XMax = 2;
  s.YMin = 49.5;
  s.YMax = 50.5;
  NewChart(s, 300, 200);
  EXPECT_EQ(s.XMin, 0);
  EXPECT_TRUE(s.ChartBmpExists);
  EXPECT_EQ(GrHilf::State().WXMin, 0);
}

}  // namespace

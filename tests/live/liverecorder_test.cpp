// The live recorder's rules without a window or a device: received bytes go in, the
// fields, the chart and the log files come out.
#include "live/liverecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>

#include "chart/grhilf.h"
#include "live/commport.h"
#include "platform/datetime.h"
#include "platform/numtext.h"
#include "tests/support/casename.h"
#include "tests/support/fakeview.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/logfiles.h"
#include "tests/support/tempdir.h"

#ifndef _WIN32
#include <dlfcn.h>

#include <atomic>

#include <unistd.h>

#include <string>

// Every request to put a log's (or its marks file's) data on the disk, counted on its way
// to the system.
static std::atomic<int> gDiskSyncs{0}, gMarksSyncs{0};

extern "C" int fdatasync(int fd) {
  using Sync = int (*)(int);
  static const Sync real = reinterpret_cast<Sync>(dlsym(RTLD_NEXT, "fdatasync"));
  char path[4096] = {};
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = readlink(link.c_str(), path, sizeof path - 1);
  const std::string name(path, n > 0 ? static_cast<size_t>(n) : 0);
  if (name.size() > 6 && name.compare(name.size() - 6, 6, ".marks") == 0)
    ++gMarksSyncs;
  else
    ++gDiskSyncs;
  return real(fd);
}
#endif

namespace {

// What a log begins with when it is opened at the fixture's starting time: 19 characters plus CR
// LF, 21 bytes. Each value line adds 7 bytes, and the size sums in the tests below rest on these
// two numbers.
const char* const kHeader = "15.03.2024 14:03:27\r\n";
const char* const kLog = "NetzLog_20240315_140327.txt";

class LiveCore : public ::testing::Test {
 protected:
  TempDir dir;
  // Read before the constructor's body changes the folder, so it holds the one to go back to.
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
    // The chart spans two hours from the start hour and 49.5 to 50.5 Hz. Values in the tests have
    // to stay inside this window to leave red pixels.
    s.XMax = 2;
    s.YMin = 49.5;
    s.YMax = 50.5;
  }
  ~LiveCore() override {
    // The clock is installed by pointer and is a member of this fixture, so it has to be taken out
    // before the member is destroyed.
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
  std::vector<std::string> Logs() const { return LogsIn(dir.path); }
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
    // A log that holds no value is removed.
    EXPECT_EQ(dir.Read(kLog), c.logged.empty() ? "" : kHeader + c.logged);
    std::filesystem::remove(dir.File(kLog));
    std::filesystem::remove(dir.File("NetzLog_20240315_140327.marks"));
    EXPECT_EQ(view.received, c.received);
    EXPECT_EQ(view.reports, c.reports);
  }
}

// The x value is hours since the start hour: 14:03:27 is 207 seconds past 14:00, and 207 / 3600 =
// 0.0575. At 14:36:27 it is 2187 / 3600 = 0.6075.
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
  // 39.0625 lies exactly between two third decimals, and the expected text fixes that the half is
  // rounded up; rounding to even would show 39.062.
  EXPECT_EQ(view.frequency, "39.063");
  live.Stop();
  EXPECT_FALSE(view.recording);
  EXPECT_FALSE(port.IsOpen());
  EXPECT_FALSE(live.LogOpen());
}

// The count is per notification, not per value: three lines in one notification give one chart
// update and one message pass. A line of the wrong length still ends in a message pass, so input
// is handled even while nothing is drawn.
TEST_F(LiveCore, ChartIsShownOnceANotificationDrewAndInputActsAfterEach) {
  StartPrimed();
  Receive("20000\r\n20000\r\n20000\r\n");
  EXPECT_EQ(view.chartsReady, 1);
  EXPECT_EQ(view.messagePasses, 1);
  Receive("2000\r\n");  // nothing drawn: nothing to show
  EXPECT_EQ(view.chartsReady, 1);
  EXPECT_EQ(view.messagePasses, 2);
}

// The date of the last line outlives Stop: a new Start on the same day writes its lines
// into the log it opened, however long the first line takes to come.
TEST_F(LiveCore, StartOnTheSameDayKeepsItsOwnLog) {
  // The date is taken over by the 20000 line at 14:03:30. After the second Start the 19990 line at
  // 14:10:05 therefore finds the same date and stays in the 14:10:00 log. It also passes the gate,
  // since the previous frequency outlives Stop as well.
  live.Start("/dev/ttyUSB0");
  At(14, 3, 30);
  Receive("20000\r\n");
  live.Stop();
  At(14, 10, 0);
  live.Start("/dev/ttyUSB0");
  At(14, 10, 5);
  Receive("19990\r\n");
  live.Stop();
  // The first value jumps from nothing and is not logged: only the second log holds one.
  EXPECT_EQ(Logs(), std::vector<std::string>{"NetzLog_20240315_141000.txt"});
  EXPECT_EQ(dir.Read("NetzLog_20240315_141000.txt"), "15.03.2024 14:10:00\r\n19990\r\n");
}

// No SetLastDate here, so the first line already counts as a change of date; the clock has not
// moved, so the log keeps the name 235958 and holds one header. The real change comes with the
// line at 00:00:01, which goes into the new log. Its x value is 1 / 3600, shown as 0.0003.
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

// Two values half an hour apart are needed before red shows, since the first only places the pen.
// The second Start needs no priming: the date and the previous frequency are still those of the
// first recording.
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

// Stop keeps the unfinished line, so 200 and 00 join to 20000 in the second log. A lost device is
// treated differently: there the beginning of the line is thrown away, see
// WaitsThenResumesIntoANewLog.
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

// 1000 lines of 7 bytes are 7000 bytes, 70 reads of 100. Since 100 is 14 lines and 2 bytes, reads
// cut lines in the middle and the parts must join up. The loop stays within one notification,
// hence a single message pass.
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

// The failure reaches the user through the view; an exception leaving RxChar would fail this test.
TEST_F(LiveCore, ReadFailureIsReported) {
  StartPrimed();
  port.readFails = true;
  Receive("20000\r\n");
  EXPECT_EQ(view.reports, std::vector<std::string>{"Error reading incoming data..."});
}

// Start opens the log before the port, so an error in the folder ends it with the port never
// opened and the view never switched to recording.
TEST_F(LiveCore, LogThatCannotBeCreatedLeavesThePortAlone) {
  live.SetLogFolder(dir.File("missing"));
  try {
    live.Start("/dev/ttyUSB0");
    ADD_FAILURE() << "no error";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Ungültiger Dateiname");
  }
  EXPECT_EQ(port.opens, 0);
  EXPECT_FALSE(view.recording);
}

TEST_F(LiveCore, PortThatCannotBeOpenedLeavesNoLog) {
  port.openError = "Error accessing specified device (Error: 2) ";
  EXPECT_THROW(live.Start("/dev/none"), std::runtime_error);
  EXPECT_FALSE(live.LogOpen());
  EXPECT_FALSE(port.IsOpen());
  EXPECT_FALSE(live.Recording());
  EXPECT_FALSE(view.recording);
  EXPECT_EQ(Logs(), std::vector<std::string>{}) << "a header alone reads as a recording";
  port.openError.clear();
  At(14, 5, 0);
  live.Start("/dev/ttyUSB0");
  EXPECT_EQ(Logs(), std::vector<std::string>{"NetzLog_20240315_140500.txt"});
  EXPECT_TRUE(view.recording);
}

// The first value goes into the log the Start began and named: no "new log" without a
// new day.
TEST_F(LiveCore, TheFirstValueGoesIntoTheLogTheStartNamed) {
  live.Start("/dev/ttyUSB0");
  ASSERT_EQ(view.notes,
            std::vector<std::string>{"recording from /dev/ttyUSB0 into " + std::string(kLog)});
  At(14, 3, 28);
  Receive("20000\r\n");
  At(14, 3, 29);
  Receive("20000\r\n");
  live.Stop();
  EXPECT_EQ(view.notes, (std::vector<std::string>{
                            "recording from /dev/ttyUSB0 into " + std::string(kLog), "stopped"}));
  EXPECT_EQ(Logs(), std::vector<std::string>{kLog});
  // The first value of a recording is no more than the gate's start.
  EXPECT_EQ(dir.Read(kLog), std::string(kHeader) + "20000\r\n");
}

// A device that goes away leaves the recording waiting; each Tick tries the name again,
// and the values after its return go into a log of their own.
class Reconnect : public LiveCore {
 protected:
  // Keeps the statuses in the order they were announced, so a test can show that a change was
  // announced once and not repeated.
  struct Heard : RecordingObserver {
    std::vector<RecordingStatus> statuses;
    void StatusChanged(RecordingStatus status) override { statuses.push_back(status); }
  } heard;

  Reconnect() { live.AddObserver(&heard); }
  // Reports the loss first and then makes later opens fail, so Tick keeps failing until ComeBack.
  // Both messages end in a blank, which the notes leave out before their closing bracket.
  void Lose() {
    live.DeviceLost("Error accessing specified device (Error: 5) ");
    port.openError = "Error accessing specified device (Error: 2) ";
  }
  void ComeBack() { port.openError.clear(); }
};

TEST_F(Reconnect, WaitsThenResumesIntoANewLog) {
  StartPrimed();
  // The unfinished 200 at the end is there for the loss to cut. If it were kept, the 00 that
  // arrives later would complete it to 20000, a value the device never sent.
  Receive("20000\r\n19990\r\n200");
  At(14, 3, 30);
  Lose();
  Lose();  // reported once
  EXPECT_TRUE(live.Recording());
  EXPECT_TRUE(live.WaitingForDevice());
  EXPECT_TRUE(view.recording) << "the button still stops";
  EXPECT_FALSE(live.LogOpen());
  // The loss itself closes the log, so its lines are in the file without a Stop.
  EXPECT_EQ(dir.Read(kLog), std::string(kHeader) + "20000\r\n19990\r\n");
  EXPECT_EQ(view.status, "waiting for /dev/ttyUSB0 since 14:03:30");
  EXPECT_EQ(view.notes.back(),
            "lost /dev/ttyUSB0 at 14:03:30 (Error accessing specified device (Error: 5)); "
            "trying it again every second");
  EXPECT_TRUE(view.reports.empty()) << "no box";
  // The baseline is taken before the failed tries, and the count after the return is just one
  // higher: the five failures are not counted as opens.
  int opens = port.opens;
  for (int i = 0; i < 5; ++i) live.Tick();  // still gone
  // Failed tries must not leave a file each, or a long absence would fill the folder with empty
  // logs.
  EXPECT_EQ(Logs().size(), 1u);
  At(14, 3, 40);
  ComeBack();
  live.Tick();
  EXPECT_EQ(port.opens, opens + 1);
  EXPECT_FALSE(live.WaitingForDevice());
  EXPECT_EQ(view.status, "/dev/ttyUSB0 back at 14:03:40 after a loss at 14:03:30");
  EXPECT_EQ(view.notes.back(),
            "/dev/ttyUSB0 back at 14:03:40 (lost at 14:03:30); recording into "
            "NetzLog_20240315_140340.txt");
  Receive("00\r\n20010\r\n");  // the tail of the line the loss cut is no value
  live.Stop();
  EXPECT_EQ(dir.Read("NetzLog_20240315_140340.txt"), "15.03.2024 14:03:40\r\n20010\r\n");
  EXPECT_EQ(Logs().size(), 2u);
  EXPECT_EQ(heard.statuses, (std::vector<RecordingStatus>{
                                RecordingStatus::Recording, RecordingStatus::WaitingForDevice,
                                RecordingStatus::Recording, RecordingStatus::Stopped}));
}

// A return on the same day gets a new log but no new chart, so the start hour stays 14 and the x
// value goes on from it: 15:03:27 is 3807 seconds past 14:00, 1.0575 hours.
TEST_F(Reconnect, SameDayKeepsTheChartWithThePenLifted) {
  StartPrimed();
  Receive("20000\r\n");
  At(14, 33, 27);
  Receive("20000\r\n");
  int before = RedPixels();
  ASSERT_GT(before, 0);
  Lose();
  At(15, 3, 27);
  ComeBack();
  live.Tick();
  EXPECT_EQ(s.StartHour, 14);
  EXPECT_EQ(view.startTime, "14:03:27");
  Receive("20000\r\n");
  // The value after the gap only places the pen. A line from 14:33:27 to 15:03:27 would raise the
  // count.
  EXPECT_EQ(RedPixels(), before) << "no line across the gap";
  EXPECT_EQ(view.xValue, "1.0575");
}

TEST_F(Reconnect, LossAcrossMidnightResumesOnAFreshChart) {
  At(23, 59, 50, 14);
  live.Start("/dev/ttyUSB0");
  s.PrevFrequency = 50;
  live.SetLastDate(plat::Date());
  Receive("20000\r\n");
  At(23, 59, 58, 14);
  Lose();
  At(0, 0, 1, 15);
  // Midnight passes while the device is away, so no received line can bring the change of date.
  live.Tick();  // still gone
  At(0, 0, 3, 15);
  ComeBack();
  live.Tick();
  // Checked before a value arrives: the resume itself starts the new day's chart and date.
  EXPECT_EQ(s.StartHour, 0);
  EXPECT_EQ(view.date, "15.03.2024");
  Receive("19990\r\n");
  live.Stop();
  EXPECT_EQ(Logs(), (std::vector<std::string>{"NetzLog_20240314_235950.txt",
                                              "NetzLog_20240315_000003.txt"}));
  EXPECT_EQ(dir.Read("NetzLog_20240314_235950.txt"), "14.03.2024 23:59:50\r\n20000\r\n");
  EXPECT_EQ(dir.Read("NetzLog_20240315_000003.txt"), "15.03.2024 00:00:03\r\n19990\r\n");
}

// A folder gone while the device was away: the log of its return is tried once, at its
// own name, which the message names; only a name that is taken leads to the next number.
TEST_F(Reconnect, AMissingFolderIsTriedOnceAtTheLogsOwnName) {
  const std::string folder = dir.File("logs");
  std::filesystem::create_directory(folder);
  live.SetLogFolder(folder);
  StartPrimed();
  Receive("20000\r\n");
  At(14, 3, 30);
  Lose();
  std::filesystem::remove_all(folder);
  At(14, 3, 40);
  ComeBack();
  live.Tick();
  ASSERT_EQ(view.reports.size(), 1u);
  EXPECT_EQ(view.reports[0].rfind("The log ", 0), 0u) << view.reports[0];
  EXPECT_NE(view.reports[0].find("NetzLog_20240315_140340.txt cannot be written since 14:03:40 ("),
            std::string::npos)
      << view.reports[0];
  EXPECT_FALSE(std::filesystem::exists(folder)) << "nothing is made in its place";
}

// After Stop the device is available again, yet Tick leaves it alone. Without this a recording the
// user had ended would start again by itself.
TEST_F(Reconnect, StopEndsTheWait) {
  StartPrimed();
  Receive("20000\r\n");
  Lose();
  live.Stop();
  ComeBack();
  int opens = port.opens;
  live.Tick();
  EXPECT_EQ(port.opens, opens);
  EXPECT_FALSE(live.Recording());
  EXPECT_FALSE(view.recording);
  EXPECT_EQ(view.status, "");
  EXPECT_EQ(heard.statuses.back(), RecordingStatus::Stopped);
  EXPECT_EQ(Logs().size(), 1u);
}

// The port opens but its set-up then fails. It has to be closed again and the recorder has to go
// on waiting, so that the next Tick begins with a closed port.
TEST_F(Reconnect, AnOpenThatFailsHalfWayIsClosedAndTriedAgain) {
  StartPrimed();
  Lose();
  port.openError.clear();
  port.failAfterOpen = "Error initializing Read/Write Buffers (Error: 5) ";
  live.Tick();
  EXPECT_FALSE(port.IsOpen());
  EXPECT_TRUE(live.WaitingForDevice());
  port.failAfterOpen.clear();
  live.Tick();
  EXPECT_TRUE(port.IsOpen());
  EXPECT_FALSE(live.WaitingForDevice());
}

// After a loss the name is opened again only when it leads to the device again: the
// number of a pseudo-terminal passes to the next terminal anyone opens.
struct ReturnCase {
  const char* what;
  std::string name;
  // `opened` is in place before Start and `back` only after the loss; whether the name is reopened
  // depends on comparing the two.
  DeviceSight opened, back;  // what the name leads to at the start and after the loss
  bool reopened;
  std::string status;              // once it is back (or not)
  std::vector<std::string> notes;  // from the loss on
  std::vector<std::string> logs;
};

DeviceSight Sight(bool pseudoTerminal, bool link, uint64_t linkInode, uint64_t nodeInode,
                  const std::string& leadsTo) {
  DeviceSight s;
  s.present = true;
  s.pseudoTerminal = pseudoTerminal;
  s.link = link;
  s.linkInode = linkInode;
  s.linkBornNs = static_cast<int64_t>(linkInode) * 1000;
  s.node = pseudoTerminal ? 34820 : 48128;  // 136:4, 188:0
  s.nodeInode = nodeInode;
  s.leadsTo = leadsTo;
  return s;
}

const char* const kLost =
    " at 14:03:30 (Error accessing specified device (Error: 5)); trying it again every second";
// Serves as both status and note, and the test compares a case's status with it to tell that the
// recording ended instead of waiting.
const char* const kPtsEnded =
    "the other end of /dev/pts/4 closed; a pseudo-terminal is not opened again, since its "
    "number goes to the next terminal opened";

const ReturnCase kReturnCases[] = {
    {"real serial device at its name",
     "/dev/ttyUSB0",
     Sight(false, false, 0, 700, "/dev/ttyUSB0"),
     Sight(false, false, 0, 701, "/dev/ttyUSB0"),
     true,
     "/dev/ttyUSB0 back at 14:03:40 after a loss at 14:03:30",
     {std::string("lost /dev/ttyUSB0") + kLost,
      "/dev/ttyUSB0 back at 14:03:40 (lost at 14:03:30); recording into "
      "NetzLog_20240315_140340.txt"},
     {"NetzLog_20240315_140327.txt", "NetzLog_20240315_140340.txt"}},
    {"link made anew at the replug",
     "/run/meter",
     Sight(true, true, 41, 7, "/dev/pts/4"),
     Sight(true, true, 42, 7, "/dev/pts/4"),
     true,
     "/run/meter back at 14:03:40 after a loss at 14:03:30",
     {std::string("lost /run/meter") + kLost,
      "/run/meter back at 14:03:40 (lost at 14:03:30); recording into "
      "NetzLog_20240315_140340.txt"},
     {"NetzLog_20240315_140327.txt", "NetzLog_20240315_140340.txt"}},
    {"link left naming the lost terminal",
     "/run/meter",
     Sight(true, true, 41, 7, "/dev/pts/4"),
     Sight(true, true, 41, 7, "/dev/pts/4"),
     false,
     "waiting for /run/meter since 14:03:30 (it leads to /dev/pts/4, maybe another program's "
     "terminal)",
     {std::string("lost /run/meter") + kLost,
      "not opening /run/meter: it leads to /dev/pts/4, a pseudo-terminal that may be another "
      "program's by now; it is opened once a link made anew leads to the device"},
     {"NetzLog_20240315_140327.txt"}},
    {"link replaced by a terminal itself",
     "/run/meter",
     Sight(true, true, 41, 7, "/dev/pts/4"),
     Sight(true, false, 0, 9, "/dev/pts/5"),
     false,
     "waiting for /run/meter since 14:03:30 (it leads to /dev/pts/5, maybe another program's "
     "terminal)",
     {std::string("lost /run/meter") + kLost,
      "not opening /run/meter: it leads to /dev/pts/5, a pseudo-terminal that may be another "
      "program's by now; it is opened once a link made anew leads to the device"},
     {"NetzLog_20240315_140327.txt"}},
    {"serial device's name now a terminal's node",
     "/dev/ttyUSB0",
     Sight(false, false, 0, 700, "/dev/ttyUSB0"),
     Sight(true, false, 0, 701, "/dev/ttyUSB0"),
     false,
     "waiting for /dev/ttyUSB0 since 14:03:30 (it leads to /dev/ttyUSB0, maybe another "
     "program's terminal)",
     {std::string("lost /dev/ttyUSB0") + kLost,
      "not opening /dev/ttyUSB0: it leads to /dev/ttyUSB0, a pseudo-terminal that may be "
      "another program's by now; it is opened once a link made anew leads to the device"},
     {"NetzLog_20240315_140327.txt"}},
    {"bare terminal number taken by another terminal",
     "/dev/pts/4",
     Sight(true, false, 0, 7, "/dev/pts/4"),
     Sight(true, false, 0, 7, "/dev/pts/4"),
     false,
     kPtsEnded,
     {kPtsEnded},
     {"NetzLog_20240315_140327.txt"}},
};

// GoogleTest finds this by argument type, so it has to stay in the namespace of ReturnCase.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const ReturnCase& c, std::ostream* out) {
  *out << c.what;
}

// Reconnect already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ReturnOfTheName : public Reconnect, public ::testing::WithParamInterface<ReturnCase> {};

TEST_P(ReturnOfTheName, ReopenedOnlyWhenItLeadsToTheDevice) {
  const ReturnCase& c = GetParam();
  port.sight = c.opened;
  live.Start(c.name);
  s.PrevFrequency = 50;
  live.SetLastDate(plat::Date());
  Receive("20000\r\n19990\r\n");
  At(14, 3, 30);
  // Notes written by Start are left out of the comparison; only those from the loss on are in the
  // table.
  size_t before = view.notes.size();
  Lose();
  // One Tick sees the name gone before it leads somewhere again.
  port.sight.present = false;
  live.Tick();
  At(14, 3, 40);
  ComeBack();
  port.sight = c.back;
  // Three ticks where one would do: a reopened port must not be opened twice, and the refusal must
  // be noted once, not at each try.
  for (int i = 0; i < 3; ++i) live.Tick();
  EXPECT_EQ(port.opens, c.reopened ? 2 : 1);
  EXPECT_EQ(port.IsOpen(), c.reopened);
  EXPECT_EQ(view.status, c.status);
  EXPECT_EQ(std::vector<std::string>(view.notes.begin() + before, view.notes.end()), c.notes);
  EXPECT_TRUE(view.reports.empty()) << "no box";
  if (c.reopened) Receive("20010\r\n");
  const bool ended = c.status == kPtsEnded;
  EXPECT_EQ(live.Recording(), !ended);
  EXPECT_EQ(view.recording, !ended) << "the button offers what a click does";
  if (ended) {
    EXPECT_EQ(heard.statuses,
              (std::vector<RecordingStatus>{RecordingStatus::Recording, RecordingStatus::Stopped}));
  } else {
    // A case that ended has already announced Stopped; the others are still recording or waiting
    // and need Stop to close their log.
    live.Stop();
  }
  EXPECT_EQ(Logs(), c.logs);
  EXPECT_EQ(dir.Read(kLog), std::string(kHeader) + "20000\r\n19990\r\n");
  if (c.reopened) {
    EXPECT_EQ(dir.Read("NetzLog_20240315_140340.txt"), "15.03.2024 14:03:40\r\n20010\r\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ReturnOfTheName, ::testing::ValuesIn(kReturnCases), CaseName());

#ifndef _WIN32  // a file open for writing there can be neither removed nor renamed
// A log is written only while it is still there under its name. Values come a second
// apart, each followed by the second's Tick, as from the device: none of them fills the
// buffer, so only the look at each Tick (and at the end) can find the log gone.
class LogGone : public LiveCore {
 protected:
  const std::string folder = dir.File("logs");
  const std::string log = folder + "/" + kLog;
  int second = 27;

  LogGone() {
    std::filesystem::create_directory(folder);
    live.SetLogFolder(folder);
    StartPrimed();
  }
  // The next second's value, then its Tick.
  void NextSecond(bool tick = true) {
    At(14, 3, ++second);
    Receive(std::to_string(19990 + second) + "\r\n");
    if (tick) live.Tick();
  }
  std::string Failure(const char* since) const {
    return "The log " + log + " cannot be written since " + since +
           " (the log is no longer in its folder). Values that cannot be written are counted "
           "until it works again.";
  }
  static std::string Loss(int n, const char* from, const char* to) {
    return std::to_string(n) + (n == 1 ? " value" : " values") + " could not be written between " +
           from + " and " + to + ": the log is no longer in its folder";
  }
};

TEST_F(LogGone, AFolderRemovedIsFoundAtTheNextTick) {
  for (int i = 0; i < 3; ++i) NextSecond();
  std::filesystem::remove_all(folder);
  NextSecond();
  ASSERT_EQ(view.reports, std::vector<std::string>{Failure("14:03:31")}) << "within the second";
  NextSecond();
  NextSecond();
  live.Stop();
  EXPECT_EQ(view.reports,
            (std::vector<std::string>{Failure("14:03:31"), Loss(3, "14:03:31", "14:03:33")}));
}

TEST_F(LogGone, AFolderRemovedIsFoundAtTheEnd) {
  NextSecond();
  NextSecond(false);
  std::filesystem::remove_all(folder);
  live.Stop();
  EXPECT_EQ(view.reports,
            (std::vector<std::string>{Failure("14:03:29"), Loss(1, "14:03:29", "14:03:29")}));
}

// The header that never reached the file is no value.
TEST_F(LogGone, TheHeaderIsNoLostValue) {
  std::filesystem::remove_all(folder);
  NextSecond();
  live.Stop();
  EXPECT_EQ(view.reports,
            (std::vector<std::string>{Failure("14:03:28"), Loss(1, "14:03:28", "14:03:28")}));
}

// A log renamed away and a new file made at its name: the name leads to another file,
// which is left as it is.
TEST_F(LogGone, ALogReplacedByAnotherFileAtItsName) {
  NextSecond();
  NextSecond();
  std::filesystem::rename(log, folder + "/kept.txt");
  dir.Write("logs/" + std::string(kLog), "someone else's\n");
  NextSecond();
  ASSERT_EQ(view.reports, std::vector<std::string>{Failure("14:03:30")});
  live.Stop();
  EXPECT_EQ(dir.Read("logs/" + std::string(kLog)), "someone else's\n");
  EXPECT_EQ(dir.Read("logs/kept.txt"), std::string(kHeader) + "20018\r\n20019\r\n");
}
#endif

TEST_F(LiveCore, TheLogReachesTheSystemAtEveryTick) {
  StartPrimed();
  Receive("20000\r\n19990\r\n20010\r\n");
  EXPECT_EQ(dir.Read(kLog), "") << "still in the buffer";
  live.Tick();
  EXPECT_EQ(dir.Read(kLog), std::string(kHeader) + "20000\r\n19990\r\n20010\r\n");
}

#ifndef _WIN32
// A folder removed under the recorder: the log ends at the next Tick, told once; every
// Tick after it tries a new log in vain and says nothing more; once the folder is back,
// the loss is told and the values go on in a new log. (Windows removes no folder that
// holds an open file.)
TEST_F(LiveCore, AFolderThatIsGoneIsToldOnceAndTriedAgainAtEachTick) {
#ifdef _WIN32
  GTEST_SKIP() << "a folder that holds an open file cannot be removed on Windows";
#endif
  const std::string folder = dir.File("logs");
  std::filesystem::create_directory(folder);
  live.SetLogFolder(folder);
  StartPrimed();
  Receive("20000\r\n19990\r\n");
  live.Tick();
  std::filesystem::remove_all(folder);
  Receive("20010\r\n");
  live.Tick();
  ASSERT_EQ(view.reports.size(), 1u);
  EXPECT_NE(view.reports[0].find("(the log is no longer in its folder)"), std::string::npos)
      << view.reports[0];
  for (int second = 30; second < 40; ++second) {
    At(14, 3, second);
    Receive("19990\r\n");
    live.Tick();
    EXPECT_FALSE(std::filesystem::exists(folder)) << "tried, never made";
  }
  EXPECT_EQ(view.reports.size(), 1u) << view.reports.back();
  std::filesystem::create_directory(folder);
  At(14, 3, 41);
  live.Tick();
  ASSERT_EQ(view.reports.size(), 2u);
  EXPECT_EQ(view.reports[1],
            "11 values could not be written between 14:03:27 and 14:03:41: "
            "the log is no longer in its folder");
  Receive("20000\r\n");
  live.Stop();
  EXPECT_EQ(dir.Read("logs/NetzLog_20240315_140341.txt"), "15.03.2024 14:03:41\r\n20000\r\n");
}
#endif

// A program killed between two ticks leaves a log that ends on a whole line.
TEST_F(LiveCore, TheSystemIsGivenWholeLinesOnly) {
  StartPrimed();
  std::string values;
  // 40 values and the header make 301 bytes, more than the 128-byte buffer. A cut at exactly 128
  // would fall 2 bytes into the 16th value, since 128 - 21 = 107 = 15 * 7 + 2.
  for (int i = 0; i < 40; ++i) values += i % 2 ? "19990\r\n" : "20000\r\n";
  Receive(values);
  const std::string all = kHeader + values, written = dir.Read(kLog);
  EXPECT_GT(written.size(), 100u) << "the buffer went to the file when it filled";
  EXPECT_EQ(written, all.substr(0, written.size()));
  EXPECT_EQ(written.substr(written.size() - 2), "\r\n");
  live.Tick();
  EXPECT_EQ(dir.Read(kLog), all);
}

// The disk fills while values arrive: a limit on the size of this process's files
// stands in for it.
class DiskFull : public Reconnect {
 protected:
  // A skip in SetUp also keeps the test's body from running, so no test here goes on without a
  // working limit.
  void SetUp() override {
    std::string why;
    if (!FileSizeLimit::Available(why)) GTEST_SKIP() << why;
  }
  FileSizeLimit limit;
  std::string sent;  // every value accepted, in order

  // Sends `n` values one notification each; each is accepted.
  void Values(int n) {
    for (int i = 0; i < n; ++i) {
      // The number of values sent so far, sent.size() / 7, picks the next one: 19990 to 20009,
      // then again from 19990. Each has five digits, so value k begins at byte 7 * k of `sent`,
      // which the substr calls below use. The range is about 50.025 to 49.978 Hz, far from a jump
      // of 1 Hz.
      std::string v = std::to_string(19990 + static_cast<int>(sent.size() / 7) % 20);
      sent += v + "\r\n";
      Receive(v + "\r\n");
    }
  }
  // The values that reached the logs, header lines left out, in order.
  std::string Logged() const {
    std::string all;
    for (const std::string& name : Logs()) {
      std::string log = dir.Read(name);
      // Cuts the header off at the first line feed. In a log without one, find gives npos and
      // adding 1 wraps to 0, so the whole text stays in and a torn header would show up in the
      // comparison.
      all += log.substr(log.find('\n') + 1);
    }
    return all;
  }
};

// The header and 15 values are 126 bytes, so the 16th overfills the buffer and the write stops at
// the limit. Those 16 values stay held and reach the file once the limit is lifted; values 17 to
// 20 arrive meanwhile and are the 4 counted as lost.
TEST_F(DiskFull, ValuesAreCountedOnceFullAndTheLogGoesOnInANewOne) {
  limit.Set(100);  // the first full buffer (128 bytes) is written part-way
  StartPrimed();
  Values(20);
  ASSERT_EQ(view.reports.size(), 1u) << "told once";
  EXPECT_EQ(view.reports[0], "The log " + dir.File(kLog) +
                                 " cannot be written since 14:03:27 (disk full). "
                                 "Values that cannot be written are counted until it works again.");
  EXPECT_EQ(view.status, "log not written since 14:03:27: disk full");
  for (int i = 0; i < 3; ++i) live.Tick();
  EXPECT_EQ(view.reports.size(), 1u);
  At(14, 3, 35);
  limit.Lift();
  live.Tick();
  ASSERT_EQ(view.reports.size(), 2u);
  EXPECT_EQ(view.reports[1],
            "4 values could not be written between 14:03:27 and 14:03:35: disk full");
  EXPECT_EQ(view.status, view.reports[1]);
  EXPECT_EQ(view.notes.back(), "new log NetzLog_20240315_140335.txt after the gap");
  Values(2);
  live.Stop();
  // Every value the disk took is whole, the lost ones are missing, no line is merged.
  EXPECT_EQ(Logs(), (std::vector<std::string>{kLog, "NetzLog_20240315_140335.txt"}));
  EXPECT_EQ(dir.Read(kLog), kHeader + sent.substr(0, 16 * 7));
  EXPECT_EQ(dir.Read("NetzLog_20240315_140335.txt"),
            "15.03.2024 14:03:35\r\n" + sent.substr(20 * 7));
}

// Stopping gives up what is still held. 100 bytes take the header and 11 values, 21 + 77 = 98, and
// the 2 bytes of the twelfth are cut off. That leaves 20 - 11 = 9 lost, where a recovery would
// have lost 4.
TEST_F(DiskFull, StopWhileFullEndsTheLogOnItsLastWholeLine) {
  limit.Set(100);
  StartPrimed();
  Values(20);
  At(14, 3, 50);
  live.Stop();
  EXPECT_FALSE(live.Recording());
  EXPECT_FALSE(view.recording);
  EXPECT_EQ(dir.Read(kLog), kHeader + sent.substr(0, 11 * 7));
  ASSERT_EQ(view.reports.size(), 2u);
  EXPECT_EQ(view.reports[1],
            "9 values could not be written between 14:03:27 and 14:03:50: disk full");
  EXPECT_EQ(view.status, "");
}

// A log that holds a single value when the disk fills keeps it: only a log with none is
// removed.
TEST_F(DiskFull, ALogOfOneValueIsKeptAfterTheGap) {
  // The first value is only in the buffer when the limit drops, so the file has no whole line when
  // Tick fails. The value is held and written after the lift; the 3 that follow are lost.
  StartPrimed();
  Values(1);
  limit.Set(10);  // not even the header goes whole
  live.Tick();
  ASSERT_EQ(view.reports.size(), 1u);
  Values(3);
  At(14, 3, 35);
  limit.Lift();
  live.Tick();
  ASSERT_EQ(view.reports.size(), 2u);
  EXPECT_EQ(view.reports[1],
            "3 values could not be written between 14:03:27 and 14:03:35: disk full");
  Values(1);
  live.Stop();
  EXPECT_EQ(Logs(), (std::vector<std::string>{kLog, "NetzLog_20240315_140335.txt"}));
  EXPECT_EQ(dir.Read(kLog), kHeader + sent.substr(0, 7));
}

// The loss closes the log as Stop does, cut to 11 whole values, but the gap stays open: it is
// reported only when the device is back and a log can be written, so its end is 14:04:05 and not
// the time of the loss.
TEST_F(DiskFull, DeviceLostWhileFullResumesOnceBothAreBack) {
  limit.Set(100);
  StartPrimed();
  Values(20);
  At(14, 4, 0);
  Lose();
  EXPECT_EQ(dir.Read(kLog), kHeader + sent.substr(0, 11 * 7));
  limit.Lift();
  At(14, 4, 5);
  ComeBack();
  live.Tick();
  ASSERT_EQ(view.reports.size(), 2u);
  EXPECT_EQ(view.reports[1],
            "9 values could not be written between 14:03:27 and 14:04:05: disk full");
  Values(1);
  live.Stop();
  EXPECT_EQ(Logs(), (std::vector<std::string>{kLog, "NetzLog_20240315_140405.txt"}));
  EXPECT_EQ(Logged(), sent.substr(0, 11 * 7) + sent.substr(20 * 7));
}

TEST_F(DiskFull, LogsBegunAndEndedWhileFullLeaveNoFileAndCostNoValue) {
  limit.Set(100);
  StartPrimed();
  Values(20);     // 11 written, 9 lost
  limit.Set(10);  // not even a header line fits
  // Each round loses the device, resumes into a log that cannot take its header, and loses 3 more
  // values: 9 + 3 + 3 = 15. It all counts as one gap, with one report at its start and one at its
  // end.
  for (int second : {10, 20}) {
    At(14, 4, second);
    Lose();
    At(14, 4, second + 2);
    ComeBack();
    live.Tick();  // a new log, whose header the disk cannot take
    Values(3);
  }
  At(14, 4, 30);
  Lose();
  limit.Lift();
  At(14, 4, 35);
  ComeBack();
  live.Tick();
  ASSERT_EQ(view.reports.size(), 2u);
  EXPECT_EQ(view.reports[1],
            "15 values could not be written between 14:03:27 and 14:04:35: disk full");
  Values(1);
  live.Stop();
  EXPECT_EQ(Logs(), (std::vector<std::string>{kLog, "NetzLog_20240315_140435.txt"}));
  EXPECT_EQ(Logged(), sent.substr(0, 11 * 7) + sent.substr(26 * 7));
}

// The first log ends with 11 of its 20 values, and the 2 of the new day are lost as well: 9 + 2 =
// 11. The gap's start is carried over from the earlier log, so the report runs from 14:03:27 to
// 00:00:09 of the next day.
TEST_F(DiskFull, ALogBegunWhileFullWithNoValueIsReplacedOnceItCanBeWritten) {
  limit.Set(100);
  StartPrimed();
  Values(20);
  limit.Set(10);  // not even a header line fits
  At(0, 0, 1, 16);
  Values(2);  // a new day: a new log, whose header cannot be written either
  At(0, 0, 9, 16);
  limit.Lift();
  live.Tick();
  ASSERT_EQ(view.reports.size(), 2u);
  EXPECT_EQ(view.reports[1],
            "11 values could not be written between 14:03:27 and 00:00:09: disk full");
  Values(1);
  live.Stop();
  // The log of 00:00:01 would place the values after the gap at that time: it is gone.
  EXPECT_EQ(Logs(), (std::vector<std::string>{kLog, "NetzLog_20240316_000009.txt"}));
  EXPECT_EQ(dir.Read(kLog), kHeader + sent.substr(0, 11 * 7));
  EXPECT_EQ(dir.Read("NetzLog_20240316_000009.txt"),
            "16.03.2024 00:00:09\r\n" + sent.substr(22 * 7));
}

// Where Start throws when its log cannot be created, a change of date in a running recording must
// not: the values are counted, the port stays open and Tick tries again. The first log is closed
// by then and keeps its one value.
TEST_F(DiskFull, ALogThatCannotBeCreatedAtMidnightIsTriedAgain) {
  std::string locked = dir.UnwritableFolder();
  if (locked.empty()) GTEST_SKIP() << "no folder here refuses new files";
  At(23, 59, 58, 14);
  live.Start("/dev/ttyUSB0");
  s.PrevFrequency = 50;
  live.SetLastDate(plat::Date());
  Values(1);
  // Affects only logs opened from now on; the open one stays where it is.
  live.SetLogFolder(locked);  // the next log goes there
  At(0, 0, 1, 15);
  Values(3);
  ASSERT_EQ(view.reports.size(), 1u);
  EXPECT_EQ(view.status, "log not written since 00:00:01: Dateizugriff verweigert");
  live.Tick();
  EXPECT_EQ(view.reports.size(), 1u);
  live.SetLogFolder(dir.path.string());
  At(0, 0, 5, 15);
  live.Tick();
  ASSERT_EQ(view.reports.size(), 2u);
  EXPECT_EQ(view.reports[1],
            "3 values could not be written between 00:00:01 and 00:00:05: Dateizugriff verweigert");
  // The note lacks the words about a gap, as no log of this day had been open before.
  EXPECT_EQ(view.notes.back(), "new log NetzLog_20240315_000005.txt");
  Values(1);
  live.Stop();
  EXPECT_EQ(Logs(), (std::vector<std::string>{"NetzLog_20240314_235958.txt",
                                              "NetzLog_20240315_000005.txt"}));
  EXPECT_EQ(Logged(), sent.substr(0, 7) + sent.substr(4 * 7));
  EXPECT_EQ(s.StartHour, 0);
}

// The log and its marks reach the disk a minute after they were last put there, and not
// before, nor when nothing new was written.
TEST_F(LiveCore, TheLogReachesTheDiskOnceAMinute) {
#ifdef _WIN32
  GTEST_SKIP() << "the disk's requests are counted on their way to POSIX systems only";
#else
  StartPrimed();
  Receive("20000\r\n");
  const int before = gDiskSyncs, marksBefore = gMarksSyncs;
  const struct {
    int h, m, sec;
    bool value;  // one arrives first
    int syncs;   // since the start
  } steps[] = {
      {14, 3, 28, false, 0}, {14, 4, 26, true, 0}, {14, 4, 27, false, 1}, {14, 5, 0, true, 1},
      {14, 5, 27, false, 2}, {14, 7, 0, false, 2}, {14, 7, 1, true, 3},
  };
  for (const auto& step : steps) {
    At(step.h, step.m, step.sec);
    if (step.value) Receive("20000\r\n");
    live.Tick();
    EXPECT_EQ(gDiskSyncs - before, step.syncs) << step.h << ":" << step.m << ":" << step.sec;
    // Each value here is marked (a minute from the one before), so its marks go with it.
    EXPECT_EQ(gMarksSyncs - marksBefore, step.syncs) << step.h << ":" << step.m << ":" << step.sec;
  }
#endif
}

TEST_F(LiveCore, ObserversHearAcceptedValuesAndStatus) {
  struct Heard : RecordingObserver {
    std::vector<std::string> events;
    void ValueAccepted(plat::TDateTime when, const std::string& value, double hz) override {
      events.push_back(plat::TimeToStr(when) + " " + value + " " + plat::FormatFixed(hz, 7, 3));
    }
    void StatusChanged(RecordingStatus status) override {
      // Records each status other than Recording as stopped, which is enough here because the
      // device is not lost in this test.
      events.push_back(status == RecordingStatus::Recording ? "recording" : "stopped");
    }
  } heard;
  // Added before Start, so the change to recording is heard too.
  live.AddObserver(&heard);
  StartPrimed();
  Receive("20000\r\n19607\r\n");  // the second is gated out
  live.Stop();
  live.RemoveObserver(&heard);
  // With the observer removed this Start must add nothing to the list.
  live.Start("/dev/ttyUSB0");
  EXPECT_EQ(heard.events,
            (std::vector<std::string>{"recording", "14:03:27 20000 50.000", "stopped"}));
}

// Nothing but the constructor runs before the checks, so it is CommPort itself that sets up the
// line: 4800 baud, 8 data bits, no parity, one stop bit.
TEST(CommPortSetUp, TheDevicesLine) {
  TComm comm;
  CommPort port(comm);
  EXPECT_EQ(comm.BaudRate(), br4800);
  EXPECT_EQ(comm.Parity(), paNone);
  EXPECT_EQ(comm.Stopbits(), sb10);
  EXPECT_EQ(comm.Databits(), da8);
  EXPECT_EQ(comm.MonitorEvents(), kAllCommEvents);
}

// Look follows links: one to an existing device counts as present, one to a missing target does
// not, although the link itself exists.
TEST(CommPortSetUp, LooksUpWhatANameLeadsTo) {
  TempDir dir;
  TComm comm;
  CommPort port(comm);
  EXPECT_TRUE(port.Look(testsys::NullDevice()).present);
  EXPECT_FALSE(port.Look(testsys::NullDevice()).pseudoTerminal);
  EXPECT_FALSE(port.Look("/dev/no-such-tty").present);
  EXPECT_FALSE(port.Look(dir.File("no-such-tty")).present);
#ifdef _WIN32
  EXPECT_TRUE(port.Look("Com3").present) << "a port name is for Open to find";
#endif
  std::string why;
  // A system may refuse to make links. The test then prints why and returns, and the checks above
  // it still count.
  if (!testsys::MakeLink(dir.File("gone"), dir.File("dangling"), why) ||
      !testsys::MakeLink(testsys::NullDevice(), dir.File("by-id"), why)) {
    std::cout << "links not checked: " << why << "\n";
    return;
  }
  EXPECT_TRUE(port.Look(dir.File("by-id")).present);
  EXPECT_FALSE(port.Look(dir.File("dangling")).present);
}

TEST(NewChartRule, StartsAtZeroHours) {
  RecorderState s;
  // Starts above XMax, so the 0 checked below can only come from NewChart. The same 0 has to reach
  // the drawing state in GrHilf, which is kept apart from RecorderState.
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

// Reconnect through the real serial component: a pseudo-terminal stands in for a USB
// adapter reached through a stable name (a symlink, as in /dev/serial/by-id). When it
// is unplugged and plugged in again it is another node behind the same name.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>

#include "live/commport.h"
#include "live/devicename.h"
#include "live/liverecorder.h"
#include "platform/datetime.h"
#include "platform/numtext.h"
#include "serial/handover.h"
#include "tests/support/casename.h"
#include "tests/support/fakeview.h"
#include "tests/support/logfiles.h"
#include "tests/support/otherterminal.h"
#include "tests/support/tempdir.h"

namespace {

class PtyReconnect : public ::testing::Test {
 protected:
  TempDir dir;
  std::filesystem::path savedCwd = std::filesystem::current_path();
  plat::FixedClock clock{{2024, 3, 15, 14, 3, 27, 0}};
  TQueuedHandOver handOver;
  TComm comm;
  CommPort port{comm};
  FakeView view;
  RecorderState s;
  LiveRecorder live{s, view, port};
  std::string link;
  std::string terminal;  // the pseudo-terminal of the moment
  int master = -1;
  int held = -1;  // the terminal's own end, which keeps its number taken

  PtyReconnect() {
    std::filesystem::current_path(dir.path);
    plat::SetClock(&clock);
    plat::SetDecimalSeparator('.');
    SetHandOver(&handOver);
    s.XMax = 2;
    s.YMin = 49.5;
    s.YMax = 50.5;
    comm.OnRxChar = [this](TObject*, int n) { live.RxChar(n); };
    comm.OnDeviceLost = [this](TObject*, const ECommError& e) { live.DeviceLost(e.what()); };
    link = dir.File("by-id-meter");
  }
  ~PtyReconnect() override {
    comm.Close();
    Unplug();
    SetHandOver(nullptr);
    plat::SetClock(nullptr);
    std::filesystem::current_path(savedCwd);
  }

  // A new pseudo-terminal, reached through `link`.
  void PlugIn() {
    int slave;
    char name[128];
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    held = slave;
    terminal = name;
    std::filesystem::remove(link);
    std::filesystem::create_symlink(name, link);
  }
  // The device's terminal closes and its link stays, as when its program was killed.
  // Its number stays taken until FreeNumber, so that the test can hand it on itself.
  void HangUp() {
    close(master);
    master = -1;
  }
  void FreeNumber() {
    if (held >= 0) close(held);
    held = -1;
  }
  // As the system does, the name goes with the device: a node left behind could soon
  // be another program's pseudo-terminal.
  void Unplug() {
    std::filesystem::remove(link);
    if (master >= 0) close(master);
    master = -1;
    FreeNumber();
  }
  std::vector<std::string> Logs() const { return LogsIn(dir.path); }
  int Notes(const std::string& part) const {
    return static_cast<int>(std::count_if(view.notes.begin(), view.notes.end(), [&](auto& n) {
      return n.find(part) != std::string::npos;
    }));
  }
  // The terminal that takes the lost one's number is left alone: the recorder has tried
  // a few times by then.
  void ExpectLeftAlone(OtherTerminal& other) {
    for (int i = 0; i < 3; ++i) live.Tick();
    std::string why;
    EXPECT_TRUE(other.LineUnchanged(why)) << why;
    EXPECT_TRUE(other.OwnerReads("my secret")) << "what its owner types reaches its owner";
    EXPECT_EQ(Logs(), std::vector<std::string>{"NetzLog_20240315_140327.txt"}) << "no new log";
  }
  void Send(const std::string& bytes) {
    ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Runs the serial component's notifications until `done` or five seconds have passed.
  bool Until(const std::function<bool()>& done) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < end) handOver.WaitForMessage(20);
    return done();
  }
};

TEST_F(PtyReconnect, ComesBackAsAnotherNodeBehindTheSameName) {
  PlugIn();
  live.Start(link);
  s.PrevFrequency = 50;
  live.SetLastDate(plat::Date());
  Send("20000\r\n19990\r\n");
  ASSERT_TRUE(Until([&] { return view.received == "14:03:27 19990"; }));
  Unplug();
  ASSERT_TRUE(Until([&] { return live.WaitingForDevice(); }));
  live.Tick();
  EXPECT_TRUE(live.WaitingForDevice()) << "the name leads nowhere";
  PlugIn();  // back within the second: the next Tick finds it
  clock.Set({2024, 3, 15, 14, 3, 40, 0});
  live.Tick();
  ASSERT_FALSE(live.WaitingForDevice()) << (view.notes.empty() ? "" : view.notes.back());
  Send("20010\r\n");
  ASSERT_TRUE(Until([&] { return view.received == "14:03:40 20010"; }));
  live.Stop();
  EXPECT_EQ(dir.Read("NetzLog_20240315_140327.txt"), "15.03.2024 14:03:27\r\n20000\r\n19990\r\n");
  EXPECT_EQ(dir.Read("NetzLog_20240315_140340.txt"), "15.03.2024 14:03:40\r\n20010\r\n");
  EXPECT_TRUE(view.reports.empty()) << view.reports[0];
}

// A pseudo-terminal named by its number: its loss ends the recording, and the terminal
// that takes the number next is never opened.
TEST_F(PtyReconnect, ABareTerminalNumberIsNotOpenedAgain) {
  PlugIn();
  live.Start(terminal);
  s.PrevFrequency = 50;
  live.SetLastDate(plat::Date());
  Send("20000\r\n19990\r\n");
  ASSERT_TRUE(Until([&] { return view.received == "14:03:27 19990"; }));
  const std::string lost = terminal;
  HangUp();
  ASSERT_TRUE(Until([&] { return !live.Recording(); }));
  const std::string why = "the other end of " + lost +
                          " closed; a pseudo-terminal is not opened again, since its number "
                          "goes to the next terminal opened";
  EXPECT_EQ(view.status, why);
  EXPECT_EQ(view.notes.back(), why);
  EXPECT_FALSE(view.recording);
  OtherTerminal other;
  FreeNumber();
  if (!other.TakeNumber(lost)) GTEST_SKIP() << lost << " went to another program's terminal";
  ExpectLeftAlone(other);
  EXPECT_EQ(Notes(why), 1);
  EXPECT_EQ(dir.Read("NetzLog_20240315_140327.txt"), "15.03.2024 14:03:27\r\n20000\r\n19990\r\n");
}

// A link that still names the lost terminal is not followed; made anew, it is.
TEST_F(PtyReconnect, ALinkIsFollowedOnlyOnceItIsMadeAnew) {
  PlugIn();
  live.Start(link);
  s.PrevFrequency = 50;
  live.SetLastDate(plat::Date());
  Send("20000\r\n");
  ASSERT_TRUE(Until([&] { return view.received == "14:03:27 20000"; }));
  const std::string lost = terminal;
  HangUp();
  ASSERT_TRUE(Until([&] { return live.WaitingForDevice(); }));
  OtherTerminal other;
  FreeNumber();
  if (!other.TakeNumber(lost)) GTEST_SKIP() << lost << " went to another program's terminal";
  ExpectLeftAlone(other);
  EXPECT_TRUE(live.WaitingForDevice());
  EXPECT_EQ(view.status, "waiting for " + link + " since 14:03:27 (it leads to " + lost +
                             ", maybe another program's terminal)");
  EXPECT_EQ(Notes("not opening " + link), 1);
  clock.Set({2024, 3, 15, 14, 3, 40, 0});
  PlugIn();
  live.Tick();
  ASSERT_FALSE(live.WaitingForDevice());
  Send("20010\r\n");
  ASSERT_TRUE(Until([&] { return view.received == "14:03:40 20010"; }));
  live.Stop();
  EXPECT_EQ(dir.Read("NetzLog_20240315_140340.txt"), "15.03.2024 14:03:40\r\n20010\r\n");
}

// What a name leads to, seen through the system: a serial device node (a node the test
// makes with the numbers of /dev/ttyS0 stands in for one), a pseudo-terminal by its
// number, wherever its node is, and through a link.
TEST(LookAtDevice, TellsPseudoTerminalsFromOtherDevices) {
  TempDir dir;
  int master, slave;
  char name[128];
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  struct stat pts;
  ASSERT_EQ(stat(name, &pts), 0);
  std::filesystem::create_symlink(name, dir.File("link"));

  DeviceSight bare = LookAtDevice(name);
  EXPECT_TRUE(bare.present && bare.pseudoTerminal && !bare.link);
  EXPECT_EQ(bare.leadsTo, name);
  EXPECT_TRUE(NeverBack(bare));
  DeviceSight viaLink = LookAtDevice(dir.File("link"));
  EXPECT_TRUE(viaLink.present && viaLink.pseudoTerminal && viaLink.link);
  EXPECT_EQ(viaLink.leadsTo, name);
  EXPECT_FALSE(NeverBack(viaLink));
  EXPECT_EQ(CompareSights(viaLink, LookAtDevice(dir.File("link"))), DeviceReturn::NotTheDevice);
  std::filesystem::remove(dir.File("link"));
  std::filesystem::create_symlink(name, dir.File("link"));
  EXPECT_EQ(CompareSights(viaLink, LookAtDevice(dir.File("link"))), DeviceReturn::Back)
      << "made anew";
  DeviceSight null = LookAtDevice("/dev/null");
  EXPECT_TRUE(null.present && !null.pseudoTerminal);
  EXPECT_FALSE(LookAtDevice(dir.File("none")).present);
  EXPECT_TRUE(LookAtDevice("/dev/ptmx").pseudoTerminal) << "it opens a new pseudo-terminal";
  dir.Write("plain", "");
  EXPECT_FALSE(LookAtDevice(dir.File("plain") + "/tty").present) << "a path through a file";

  if (mknod(dir.File("ttyS").c_str(), S_IFCHR | 0600, makedev(4, 64)) == 0 &&
      mknod(dir.File("pts-copy").c_str(), S_IFCHR | 0600, pts.st_rdev) == 0) {
    DeviceSight serial = LookAtDevice(dir.File("ttyS"));
    EXPECT_TRUE(serial.present && !serial.pseudoTerminal);
    EXPECT_EQ(CompareSights(serial, serial), DeviceReturn::Back) << "as it always was";
    EXPECT_TRUE(LookAtDevice(dir.File("pts-copy")).pseudoTerminal) << "known by its number";
  } else {
    std::cout << "device nodes not made here: " << std::strerror(errno) << "\n";
  }
  close(slave);
  close(master);
}

// Device nodes by their numbers, made in the test's folder (where no devpts file system
// can tell): the pseudo-terminals' majors and /dev/ptmx's number, and their neighbours.
TEST(LookAtDevice, KnowsPseudoTerminalsByTheirNumbers) {
  TempDir dir;
  struct Row {
    unsigned major, minor;
    bool pseudoTerminal;
  } rows[] = {
      {136, 0, true},  {139, 5, true},  {143, 255, true}, {3, 1, true},   // slaves
      {5, 2, true},                                                       // /dev/ptmx
      {135, 0, false}, {144, 0, false}, {5, 1, false},    {5, 0, false},  // /dev/console, /dev/tty
      {4, 64, false},  {188, 0, false},                                   // ttyS0, ttyUSB0
  };
  for (const Row& r : rows) {
    const std::string node = dir.File(std::to_string(r.major) + "-" + std::to_string(r.minor));
    if (mknod(node.c_str(), S_IFCHR | 0600, makedev(r.major, r.minor)) != 0)
      GTEST_SKIP() << "device nodes not made here: " << std::strerror(errno);
    DeviceSight sight = LookAtDevice(node);
    EXPECT_TRUE(sight.present) << node;
    EXPECT_EQ(sight.pseudoTerminal, r.pseudoTerminal) << r.major << ":" << r.minor;
  }
}

// A stale link to a lost pseudo-terminal, whatever is done to it that leaves it the same
// link file, still leads to whoever took the terminal's number: it counts as made anew
// only when it is another link file or leads to another node.
struct LinkChange {
  const char* what;
  std::function<void(const std::string& link, const std::string& dir)> change;
  DeviceReturn seen;
};

void ChangeTimes(const std::string& link) {
  timespec later[2];
  clock_gettime(CLOCK_REALTIME, &later[0]);
  later[0].tv_sec += 100;
  later[1] = later[0];
  ASSERT_EQ(utimensat(AT_FDCWD, link.c_str(), later, AT_SYMLINK_NOFOLLOW), 0);
}

const LinkChange kLinkChanges[] = {
    {"touched (touch -h)", [](auto& link, auto&) { ChangeTimes(link); },
     DeviceReturn::NotTheDevice},
    {"given an owner (chown -h)",
     [](auto& link, auto&) {
       ASSERT_EQ(lchown(link.c_str(), geteuid() == 0 ? 1 : getuid(), geteuid() == 0 ? 1 : getgid()),
                 0);
     },
     DeviceReturn::NotTheDevice},
    {"a hard link made to it",
     [](auto& link, auto& dir) {
       ASSERT_EQ(linkat(AT_FDCWD, link.c_str(), AT_FDCWD, (dir + "/second").c_str(), 0), 0);
     },
     DeviceReturn::NotTheDevice},
    {"renamed away and back",
     [](auto& link, auto& dir) {
       ASSERT_EQ(rename(link.c_str(), (dir + "/away").c_str()), 0);
       ASSERT_EQ(rename((dir + "/away").c_str(), link.c_str()), 0);
     },
     DeviceReturn::NotTheDevice},
    {"made anew, to the same terminal",
     [](auto& link, auto&) {
       const std::string to = std::filesystem::read_symlink(link).string();
       std::filesystem::remove(link);
       std::filesystem::create_symlink(to, link);
     },
     DeviceReturn::Back},
};

void PrintTo(const LinkChange& c, std::ostream* out) {
  *out << c.what;
}

class StaleLink : public ::testing::TestWithParam<LinkChange> {};

TEST_P(StaleLink, CountsAsMadeAnewOnlyWhenItIsAnotherFile) {
  TempDir dir;
  int master, slave;
  char name[128];
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  const std::string link = dir.File("meter");
  std::filesystem::create_symlink(name, link);
  const DeviceSight opened = LookAtDevice(link);
  GetParam().change(link, dir.path.string());
  EXPECT_EQ(CompareSights(opened, LookAtDevice(link)), GetParam().seen);
  close(slave);
  close(master);
}

INSTANTIATE_TEST_SUITE_P(Table, StaleLink, ::testing::ValuesIn(kLinkChanges), CaseName());

}  // namespace

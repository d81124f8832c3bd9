// Reconnect through the real serial component: a pseudo-terminal stands in for a USB
// adapter reached through a stable name (a symlink, as in /dev/serial/by-id). When it
// is unplugged and plugged in again it is another node behind the same name.
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "live/commport.h"
#include "live/liverecorder.h"
#include "platform/datetime.h"
#include "platform/numtext.h"
#include "serial/handover.h"
#include "tests/support/fakeview.h"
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
  int master = -1;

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
    close(slave);
    std::filesystem::remove(link);
    std::filesystem::create_symlink(name, link);
  }
  // As the system does, the name goes with the device: a node left behind could soon
  // be another program's pseudo-terminal.
  void Unplug() {
    std::filesystem::remove(link);
    if (master >= 0) close(master);
    master = -1;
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

}  // namespace

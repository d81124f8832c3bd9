#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <sys/ioctl.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "tools/simulator/line_generator.h"
#include "tools/simulator/pty_device.h"
#include "tools/simulator/sender.h"
#include "tools/simulator/tests/child.h"

namespace sim {
namespace {

// The program's side of the port: lines end with LF; CR stays in the text so that the
// tests see it.
class Port {
 public:
  explicit Port(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_NOCTTY)) {}
  ~Port() { Close(); }
  bool is_open() const { return fd_ >= 0; }
  bool hung_up() const { return hung_up_; }
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

  // The next line including its CR; false at a hang-up or when nothing came in time.
  bool ReadLine(std::string& line, int bound_ms = 5000) {
    while (true) {
      const size_t end = pending_.find('\n');
      if (end != std::string::npos) {
        line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        return true;
      }
      if (!Fill(bound_ms)) return false;
    }
  }

  // Waits until the port's queue holds `bytes` unread; false when they did not come.
  bool Holds(int bytes, int bound_ms = 30000) {
    int queued = 0;
    for (int waited = 0; ioctl(fd_, FIONREAD, &queued) == 0 && queued < bytes; waited += 5) {
      if (waited >= bound_ms) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return queued >= bytes;
  }

  // True when nothing at all arrives within the time, and the port stays up.
  bool Quiet(int ms) {
    pollfd fd{fd_, POLLIN, 0};
    return poll(&fd, 1, ms) == 0 && pending_.empty();
  }

 private:
  bool Fill(int bound_ms) {
    pollfd fd{fd_, POLLIN, 0};
    if (poll(&fd, 1, bound_ms) <= 0) return false;
    char chunk[256];
    const ssize_t n = read(fd_, chunk, sizeof chunk);
    if (n <= 0) {  // 0 or EIO: the device end has gone
      hung_up_ = true;
      return false;
    }
    pending_.append(chunk, static_cast<size_t>(n));
    return true;
  }

  int fd_;
  bool hung_up_ = false;
  std::string pending_;
};

std::vector<std::string> Expected(uint64_t seed, double bad, int count) {
  LineGenerator generator(seed, bad);
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) lines.push_back(generator.Next().text + "\r");
  return lines;
}

std::vector<std::string> ReadLines(Port& port, int count) {
  std::vector<std::string> lines;
  std::string line;
  while (static_cast<int>(lines.size()) < count && port.ReadLine(line)) lines.push_back(line);
  return lines;
}

TEST(LineInterval, RateOrTheWireWhicheverIsSlower) {
  EXPECT_EQ(LineIntervalNs(1.0, 7), 1000000000);
  EXPECT_EQ(LineIntervalNs(0.25, 7), 4000000000);
  EXPECT_EQ(LineIntervalNs(kMaxRate, 7), 14583333);   // 70 bits at 4800 baud
  EXPECT_EQ(LineIntervalNs(kMaxRate, 11), 22916667);  // a long faulty line takes longer
}

class PtyDeviceTest : public ::testing::Test {
 protected:
  PtyDevice device;
};

TEST_F(PtyDeviceTest, SendsOnlyWhileSomeoneListens) {
  EXPECT_FALSE(device.ReaderPresent());
  EXPECT_EQ(device.Send("11111\r\n"), SendResult::kNoReader);
  Port port(device.path());
  ASSERT_TRUE(port.is_open());
  EXPECT_TRUE(device.ReaderPresent());
  EXPECT_EQ(device.Send("22222\r\n"), SendResult::kSent);
  std::string line;
  ASSERT_TRUE(port.ReadLine(line));
  EXPECT_EQ(line, "22222\r") << "nothing from before the port was opened";
  port.Close();
  EXPECT_FALSE(device.ReaderPresent());
}

TEST_F(PtyDeviceTest, WhatAClosedPortLeftUnreadIsNotHandedToTheNextReader) {
  {
    Port first(device.path());
    ASSERT_EQ(device.Send("11111\r\n"), SendResult::kSent);
  }
  device.Service();
  Port second(device.path());
  ASSERT_EQ(device.Send("22222\r\n"), SendResult::kSent);
  std::string line;
  ASSERT_TRUE(second.ReadLine(line));
  EXPECT_EQ(line, "22222\r");
}

TEST_F(PtyDeviceTest, FullBufferLosesLinesWithoutBlocking) {
  Port port(device.path());
  int sent = 0;
  SendResult result = SendResult::kSent;
  for (int i = 0; i < 100000 && result == SendResult::kSent; ++i, ++sent)
    result = device.Send("20000\r\n");
  ASSERT_EQ(result, SendResult::kBufferFull) << "the reader takes nothing; the buffer must fill";
  EXPECT_GT(sent, 100);
  std::string line;
  ASSERT_TRUE(port.ReadLine(line));
  EXPECT_EQ(line, "20000\r");
}

class Simulator : public ::testing::Test {
 protected:
  std::string Start(const std::vector<std::string>& args) {
    child_ = std::make_unique<simtest::Child>(args);
    const std::string path = child_->FirstLine();
    EXPECT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;
    return path;
  }
  std::unique_ptr<simtest::Child> child_;
};

// The processes other than this one that hold `path` open, for a failure's message: a
// program that opens a terminal by its number (a recorder reopening a lost one, Wine
// behind a COM port's stale link) keeps the simulator's port open.
std::string HoldersOf(const std::string& path) {
  namespace fs = std::filesystem;
  std::string holders;
  std::error_code ec;  // a process may end while it is looked at
  for (fs::directory_iterator p("/proc", ec), end; !ec && p != end; p.increment(ec)) {
    std::error_code gone;
    for (fs::directory_iterator f(p->path() / "fd", gone); !gone && f != end; f.increment(gone)) {
      const std::string target = fs::read_symlink(f->path(), gone).string();
      if (target != path && target != path + " (deleted)") continue;  // gone with the device
      std::ifstream cmdline(p->path() / "cmdline");
      std::string command;
      std::getline(cmdline, command, '\0');
      holders += " " + p->path().filename().string() + " (" + command + ")";
      break;
    }
  }
  return holders.empty() ? "" : path + " is held by" + holders;
}

TEST_F(Simulator, CountSendsTheSeededLinesThenStaysUntilThePortCloses) {
  for (const char* bad : {"0", "0.4"}) {
    const std::string path =
        Start({"--rate", "max", "--count", "30", "--seed", "7", "--bad", bad, "--wait-reader"});
    Port port(path);
    ASSERT_TRUE(port.is_open());
    EXPECT_EQ(ReadLines(port, 30), Expected(7, std::stod(bad), 30)) << "bad " << bad;
    EXPECT_TRUE(port.Quiet(300)) << "after --count: silent, still connected";
    port.Close();
    EXPECT_EQ(child_->Wait(), 0) << HoldersOf(path);
  }
}

// Closing the device would throw away what the port still holds: the plug is pulled
// only after a slow reader (Wine's takes up to a second) has read every line.
TEST_F(Simulator, CloseAfterHangsUpAfterASlowReaderHasTakenItsLines) {
  Port port(Start({"--rate", "max", "--close-after", "10", "--seed", "3", "--wait-reader"}));
  ASSERT_TRUE(port.Holds(10 * 7)) << "all ten lines wait before the first is read";
  // The reader's slowness itself: it comes well after the last line.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(ReadLines(port, 10), Expected(3, 0, 10));
  std::string line;
  EXPECT_FALSE(port.ReadLine(line)) << line;
  EXPECT_TRUE(port.hung_up());
  EXPECT_EQ(child_->Wait(), 0);
}

TEST_F(Simulator, RunsToItsCountWhenNobodyListens) {
  Start({"--rate", "max", "--count", "60"});
  EXPECT_EQ(child_->Wait(), 0);
}

TEST_F(Simulator, StopSignalEndsItCleanly) {
  for (int signal_number : {SIGINT, SIGTERM}) {
    Port port(Start({"--wait-reader", "--seed", "1"}));
    std::string line;
    ASSERT_TRUE(port.ReadLine(line));
    EXPECT_EQ(line, Expected(1, 0, 1)[0]);
    child_->Signal(signal_number);
    EXPECT_EQ(child_->Wait(), 0) << signal_number;
    EXPECT_FALSE(port.ReadLine(line));
    EXPECT_TRUE(port.hung_up());
  }
}

TEST_F(Simulator, ALateReaderGetsCurrentLinesNotABacklog) {
  const std::string path =
      Start({"--rate", "max", "--count", "3000", "--seed", "5", "--bad", "0.5", "--wait-reader"});
  const std::vector<std::string> all = Expected(5, 0.5, 3000);
  {
    Port first(path);
    ASSERT_EQ(ReadLines(first, 5), std::vector<std::string>(all.begin(), all.begin() + 5));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  Port second(path);
  std::vector<std::string> got = ReadLines(second, 12);
  ASSERT_EQ(got.size(), 12u);
  std::vector<size_t> offsets;
  for (size_t at = 0; at + got.size() <= all.size(); ++at)
    if (std::equal(got.begin(), got.end(), all.begin() + at)) offsets.push_back(at);
  ASSERT_EQ(offsets.size(), 1u) << "a run of the seeded sequence";
  EXPECT_GT(offsets[0], 8u) << "lines sent while nobody listened were handed out later";
}

// The link goes with the device, before its terminal closes, and comes back made anew
// with the next terminal; the lines go on with the seeded sequence.
TEST_F(Simulator, LinkGoesWithThePlugAndIsMadeAnewAtTheReplug) {
  char dir[] = "/tmp/tavrolin-sim-link-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string link = std::string(dir) + "/meter";
  const std::vector<std::string> all = Expected(4, 0, 10);
  std::string terminal = Start({"--rate", "max", "--close-after", "5", "--replug-after", "0.2",
                                "--link", link, "--seed", "4", "--wait-reader"});
  std::vector<struct stat> made;
  for (size_t from : {0, 5}) {
    if (from > 0) terminal = child_->FirstLine();  // the next terminal's path
    SCOPED_TRACE(terminal);
    EXPECT_EQ(terminal.rfind("/dev/pts/", 0), 0u);
    char target[256] = {};
    ASSERT_GT(readlink(link.c_str(), target, sizeof target - 1), 0) << "the link is there";
    EXPECT_EQ(target, terminal);
    made.emplace_back();
    ASSERT_EQ(lstat(link.c_str(), &made.back()), 0);
    Port port(link);
    ASSERT_TRUE(port.is_open());
    EXPECT_EQ(ReadLines(port, 5),
              std::vector<std::string>(all.begin() + from, all.begin() + from + 5));
    std::string line;
    EXPECT_FALSE(port.ReadLine(line)) << line;
    EXPECT_TRUE(port.hung_up());
    struct stat st;
    EXPECT_NE(lstat(link.c_str(), &st), 0) << "the name goes before the terminal";
  }
  EXPECT_TRUE(made[0].st_ino != made[1].st_ino ||
              made[0].st_ctim.tv_nsec != made[1].st_ctim.tv_nsec ||
              made[0].st_ctim.tv_sec != made[1].st_ctim.tv_sec)
      << "made anew";
  child_->Signal(SIGINT);
  EXPECT_EQ(child_->Wait(), 0);
  struct stat st;
  EXPECT_NE(lstat(link.c_str(), &st), 0) << "removed at the end";
  rmdir(dir);
}

// What is at the link's place and not a simulator's link is left as it is.
TEST_F(Simulator, LinkReplacesNothingButALinkLeftBehind) {
  char dir[] = "/tmp/tavrolin-sim-link-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string file = std::string(dir) + "/file", other = std::string(dir) + "/other",
                    left = std::string(dir) + "/left";
  { std::ofstream(file) << "mine"; }
  ASSERT_EQ(symlink(file.c_str(), other.c_str()), 0);
  ASSERT_EQ(symlink("/dev/pts/no-such-terminal", left.c_str()), 0);
  EXPECT_EQ(simtest::RunToEnd({"--count", "1", "--link", file}), 1);
  EXPECT_EQ(simtest::RunToEnd({"--count", "1", "--link", other}), 1);
  char target[256] = {};
  EXPECT_GT(readlink(other.c_str(), target, sizeof target - 1), 0);
  EXPECT_EQ(target, file);
  std::ifstream in(file);
  std::string text;
  in >> text;
  EXPECT_EQ(text, "mine");
  EXPECT_EQ(simtest::RunToEnd({"--rate", "max", "--count", "1", "--link", left}), 0);
  struct stat st;
  EXPECT_NE(lstat(left.c_str(), &st), 0) << "replaced, then removed at the end";
  unlink(other.c_str());
  unlink(file.c_str());
  rmdir(dir);
}

}  // namespace
}  // namespace sim

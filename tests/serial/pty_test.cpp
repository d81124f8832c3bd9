// The component on pseudo-terminals: the test writes on the master side as the measuring
// device would, the component opens the slave by its path.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "serial/commint.h"
#include "tests/serial/fakeplatform.h"
#include "tests/support/portfixture.h"

namespace {

// Exercises the serial component against real Linux terminal code, with no hardware involved. The
// fixture opens a pseudo-terminal pair and hands the slave's path to the component; a test then
// writes to the master and pumps handed-over events with RunUntil until its handler has seen
// enough. The fixture keeps its own slave descriptor open, so the terminal and its settings
// outlive a Close and can be inspected from outside the component. Tests that use no working
// terminal cover devices that must be refused and reads on a closed port.
class PtyTest : public PortFixture {
 protected:
  PtyTest() {
    char name[128];
    EXPECT_EQ(0, openpty(&master, &slave, name, nullptr, nullptr));
    path = name;
    comm.SetDeviceName(path);
  }
  ~PtyTest() override {
    // The port goes first: closing the master under an open port would look like a lost device.
    ClosePort();
    // A test that closed the master itself leaves -1 here.
    if (master >= 0) close(master);
    close(slave);
  }
  // A short write fails too. The assertion leaves this helper but not the calling test, which runs
  // on.
  void Send(const std::string& bytes) {
    ASSERT_EQ(static_cast<ssize_t>(bytes.size()), write(master, bytes.data(), bytes.size()));
  }
  // Reads through the fixture's own descriptor; settings belong to the terminal, so what the
  // component set through its descriptor shows up here.
  termios SlaveSettings() {
    termios t{};
    EXPECT_EQ(0, tcgetattr(slave, &t));
    return t;
  }

  int master = -1, slave = -1;
  std::string path;
};

TEST_F(PtyTest, BytesFromTheFarEndArriveThroughOnRxCharAndRead) {
  std::string received;
  comm.OnRxChar = [&](TObject* sender, int count) {
    EXPECT_EQ(static_cast<TObject*>(&comm), sender);
    std::vector<char> buffer(count);
    EXPECT_EQ(count, comm.Read(buffer.data(), count));
    received.append(buffer.data(), count);
  };
  comm.Open();
  Send("20000\r\n");
  RunUntil([&] { return received.size() >= 7; });
  EXPECT_EQ("20000\r\n", received);
  Send("19998\r\n");
  RunUntil([&] { return received.size() >= 14; });
  EXPECT_EQ("20000\r\n19998\r\n", received);
}

TEST_F(PtyTest, ReadReturnsAtOnceWithNothingAndLeavesWhatItWasNotAskedFor) {
  int waiting = 0;
  // Notes the count without reading, so all ten bytes are still queued for the partial reads
  // below.
  comm.OnRxChar = [&](TObject*, int count) { waiting = count; };
  comm.Open();
  char buffer[16];
  EXPECT_EQ(0, comm.Read(buffer, sizeof buffer));
  Send("abcdefghij");
  RunUntil([&] { return waiting == 10; });
  EXPECT_EQ(4, comm.Read(buffer, 4));
  EXPECT_EQ("abcd", std::string(buffer, 4));
  // Four of the ten bytes were taken, so six must remain, in order.
  EXPECT_EQ("efghij", ReadAll());
  EXPECT_EQ(0, comm.Read(buffer, sizeof buffer));
}

TEST_F(PtyTest, UnreadBytesDoNotRepeatTheNotificationNewBytesDo) {
  std::vector<int> counts;
  comm.OnRxChar = [&](TObject*, int count) { counts.push_back(count); };
  comm.Open();
  Send("12345");
  // The count is the total lying unread, not the size of the last arrival: 5 here, then 6 after
  // one more byte.
  RunUntil([&] { return !counts.empty() && counts.back() == 5; });
  // An arrival may still be on its way when its bytes were already counted (the driver
  // can hand the bytes over in two pieces); beyond that, nothing comes while they lie
  // unread. A thread that woke for waiting bytes would never let this become quiet.
  int extra = 0;
  while (extra < 3 && handOver.WaitForMessage(200) == 1) ++extra;
  // The loop above stops at three, so a thread that keeps notifying fails here instead of hanging
  // the test.
  EXPECT_LE(extra, 1);
  Send("6");
  RunUntil([&] { return counts.back() == 6; });
  EXPECT_EQ("123456", ReadAll());
}

// A Stop leaves nothing behind for the next Start: what the device sent and nobody read
// is gone with the close, so it can never join the first line of the next recording.
TEST_F(PtyTest, BytesNobodyReadAreGoneAfterCloseAndOpen) {
  int waiting = 0;
  comm.OnRxChar = [&](TObject*, int count) { waiting = count; };
  comm.Open();
  // One full line of 7 bytes plus 3 of the next, 10 in all. The fixture's open slave keeps the
  // terminal alive across the Close, so the component itself has to discard them.
  Send("19990\r\n200");
  RunUntil([&] { return waiting == 10; });
  comm.Close();
  comm.Open();
  Send("20000\r\n");
  // Leftovers would make the count 17 instead of 7.
  RunUntil([&] { return waiting == 7; });
  EXPECT_EQ("20000\r\n", ReadAll());
}

TEST_F(PtyTest, LineSettingsReachTheTerminal) {
  comm.SetBaudRate(br4800);
  comm.Open();
  termios t = SlaveSettings();
  EXPECT_EQ(speed_t(B4800), cfgetospeed(&t));
  // With ICANON on, bytes would be held back until a line ended; with ECHO on, they would be sent
  // back to the device.
  EXPECT_EQ(0u, t.c_lflag & (ICANON | ECHO | ISIG));
  EXPECT_EQ(0u, t.c_oflag & OPOST);
  EXPECT_EQ(0u, t.c_iflag & (ICRNL | IXON));  // fcDefault on a new terminal: no XON/XOFF
  // VMIN and VTIME both 0 let a read return at once with whatever is there, even nothing.
  EXPECT_EQ(0, t.c_cc[VMIN]);
  EXPECT_EQ(0, t.c_cc[VTIME]);

  comm.SetFlowControl(fcCTS);  // while open: at once
  EXPECT_NE(0u, SlaveSettings().c_cflag & CRTSCTS);
  comm.SetFlowControl(fcNone);
  EXPECT_EQ(0u, SlaveSettings().c_cflag & CRTSCTS);
  comm.SetFlowControl(fcSoftware);
  comm.EventChars().SetXonChar(1);
  t = SlaveSettings();
  EXPECT_EQ(unsigned(IXON | IXOFF), t.c_iflag & (IXON | IXOFF));
  EXPECT_EQ(1, t.c_cc[VSTART]);
  // Only the XON character was changed, so XOFF keeps its default, 19.
  EXPECT_EQ(19, t.c_cc[VSTOP]);
}

TEST_F(PtyTest, RatesWithoutATermiosConstantAreSetExactly) {
  comm.SetBaudRate(br14400);
  comm.Open();
  TDCB d;
  // Read back through the platform as a plain number, because there is no B constant to compare
  // with.
  ASSERT_EQ(0, SystemCommPlatform().GetCommState(comm.Handle(), d));
  EXPECT_EQ(14400u, d.BaudRate);
  comm.SetBaudRate(br256000);
  ASSERT_EQ(0, SystemCommPlatform().GetCommState(comm.Handle(), d));
  EXPECT_EQ(256000u, d.BaudRate);
}

TEST_F(PtyTest, RefusedSettingRaisesKeepsTheNewValueAndTheDevicesOldSettings) {
  comm.SetBaudRate(br4800);
  comm.Open();
  try {
    // termios has character sizes from 5 to 8 bits, so 4 cannot be expressed; 22 is EINVAL.
    comm.SetDatabits(da4);
    FAIL() << "no error";
  } catch (const ECommError& e) {
    EXPECT_STREQ("Error updating DataControlBlock (Error: 22) ", e.what());
    EXPECT_EQ(22, e.ErrorCode);
  }
  // The property and the device now differ: the component holds da4 while the terminal still runs
  // with its earlier settings, and the port stays open.
  EXPECT_EQ(da4, comm.Databits());
  termios t = SlaveSettings();
  EXPECT_EQ(speed_t(B4800), cfgetospeed(&t));
  EXPECT_TRUE(comm.Enabled());
}

TEST_F(PtyTest, NullStripDropsNulBytes) {
  comm.SetOptions({coNullStrip});
  int waiting = 0;
  comm.OnRxChar = [&](TObject*, int count) { waiting = count; };
  comm.Open();
  // The explicit length is needed, as a plain literal would end at the first NUL.
  Send(std::string("a\0b\0\0c", 6));
  // The notification still counts the NULs: 6 bytes waiting, of which reading delivers 3.
  RunUntil([&] { return waiting == 6; });
  EXPECT_EQ("abc", ReadAll());
}

TEST_F(PtyTest, SecondOpenOfTheSameDeviceFailsAsInUseUntilTheFirstCloses) {
  comm.Open();
  TComm second;
  second.SetDeviceName(path);
  try {
    second.Open();
    FAIL() << "no error";
  } catch (const ECommError& e) {
    // 16 is EBUSY.
    EXPECT_STREQ("Error accessing specified device (Error: 16) ", e.what());
  }
  EXPECT_FALSE(second.Enabled());
  EXPECT_TRUE(comm.Enabled());
  comm.Close();  // the event thread may still hold the device: it must not matter
  EXPECT_NO_THROW(second.Open());
  auto thread = second.EventThread();
  second.Close();
  EXPECT_TRUE(thread->WaitForEnd(kPatience));
}

struct BadDevice {
  const char* name;
  // The value "regular" is a marker, not a path: the test replaces it with a temporary file it
  // creates and later removes.
  std::string path;
  const char* message;
  int code;
};

class BadDeviceTest : public ::testing::TestWithParam<BadDevice> {};

TEST_P(BadDeviceTest, OpenRaisesAndStaysClosed) {
  std::string path = GetParam().path;
  if (path == "regular") {
    char name[] = "/tmp/serial_test_XXXXXX";
    int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    path = name;
  }
  TComm comm;
  comm.SetDeviceName(path);
  try {
    comm.Open();
    ADD_FAILURE() << "no error";
  } catch (const ECommError& e) {
    EXPECT_STREQ(GetParam().message, e.what());
    EXPECT_EQ(GetParam().code, e.ErrorCode);
  }
  EXPECT_FALSE(comm.Enabled());
  if (GetParam().path == "regular") unlink(path.c_str());
}

// Missing names carry the system's code 2 (ENOENT). The last two exist but are no serial devices,
// so they get -1; /dev/null shows that being a character device is not enough.
INSTANTIATE_TEST_SUITE_P(
    Table, BadDeviceTest,
    ::testing::Values(
        BadDevice{"Missing", "/dev/does-not-exist", "Error accessing specified device (Error: 2) ",
                  2},
        BadDevice{"MissingComPort", "Com200", "Error accessing specified device (Error: 2) ", 2},
        BadDevice{"RegularFile", "regular", "Invalid device handle, access denied (Error: -1) ",
                  -1},
        BadDevice{"DevNull", "/dev/null", "Invalid device handle, access denied (Error: -1) ", -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ClosedPort, ReadRaisesReadErrorWithTheInvalidHandleCodeAndReleasesTheLock) {
  TComm comm;
  char buffer[4];
  for (int round = 0; round < 2; ++round) {
    try {
      comm.Read(buffer, sizeof buffer);
      FAIL() << "no error";
    } catch (const ECommError& e) {
      // 9 is EBADF.
      EXPECT_STREQ("Read error (Error: 9) ", e.what());
      EXPECT_EQ(9, e.ErrorCode);
    }
  }
  // A lock left held would keep another thread waiting here.
  auto other = std::async(std::launch::async, [&] {
    try {
      comm.Read(buffer, sizeof buffer);
    } catch (const ECommError&) {
    }
  });
  EXPECT_EQ(std::future_status::ready, other.wait_for(std::chrono::seconds(5)));
}

TEST_F(PtyTest, CloseWhileTheThreadWaitsReturnsAndTheThreadEnds) {
  int calls = 0;
  comm.OnRxChar = [&](TObject*, int) { ++calls; };
  comm.Open();
  // Fetched before Close, so that the test can still wait for this thread afterwards.
  auto thread = comm.EventThread();
  comm.Close();
  EXPECT_FALSE(comm.Enabled());
  EXPECT_TRUE(thread->WaitForEnd(kPatience));
  Send("x");
  EXPECT_EQ(0, handOver.WaitForMessage(100));
  EXPECT_EQ(0, calls);
}

TEST_F(PtyTest, FarEndClosedIsReportedOnceWithoutSpinning) {
  int lost = 0, code = 0;
  comm.OnDeviceLost = [&](TObject*, const ECommError& reason) {
    ++lost;
    code = reason.ErrorCode;
  };
  std::string received;
  // Empties the queue on each notification, so no data is left unread when the far end goes away.
  comm.OnRxChar = [&](TObject*, int) { received += ReadAll(); };
  comm.Open();
  auto thread = comm.EventThread();
  Send("123");
  RunUntil([&] { return received == "123"; });
  close(master);
  // Keeps the destructor from closing the same descriptor number twice.
  master = -1;
  RunUntil([&] { return lost > 0; });
  // The thread ends by itself after reporting the loss; Close has not been called yet.
  EXPECT_TRUE(thread->WaitForEnd(kPatience));
  EXPECT_EQ(0, handOver.WaitForMessage(100));
  EXPECT_EQ(1, lost);
  EXPECT_EQ(5, code);  // EIO
  // A loss does not close the port: it counts as enabled until the owner calls Close.
  EXPECT_TRUE(comm.Enabled());
  comm.Close();
  EXPECT_FALSE(comm.Enabled());
}

}  // namespace

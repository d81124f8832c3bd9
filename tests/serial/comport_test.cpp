// The component on real COM ports, run by tests/serial/wine_comports.sh, which under
// Wine maps them to pseudo-terminals: TAVROLIN_TEST_COM_PAIR names the two ends of a
// null-modem pair ("COM5,COM6": the component opens the first, the test writes on the
// second as the measuring device would), TAVROLIN_TEST_COM_SIM the port of the device
// simulator, which is unplugged and plugged in again while the test runs, and
// TAVROLIN_TEST_SIM_SENT the files in which the simulator noted the lines it sent.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "serial/commint.h"
#include "tests/serial/fakeplatform.h"
#include "tests/support/portfixture.h"
#include "tests/support/testsystem.h"

namespace {

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Parts of a list separated by `sep`.
std::vector<std::string> Split(const std::string& text, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t at; (at = text.find(sep, start)) != std::string::npos; start = at + 1)
    parts.push_back(text.substr(start, at - start));
  parts.push_back(text.substr(start));
  return parts;
}

class ComPortTest : public PortFixture {
 protected:
  void SetUp() override {
    const std::vector<std::string> pair = Split(Env("TAVROLIN_TEST_COM_PAIR"), ',');
    if (pair.size() != 2) GTEST_SKIP() << "no null-modem pair of COM ports (wine_comports.sh)";
    port = pair[0];
    const std::wstring farName = L"\\\\.\\" + std::wstring(pair[1].begin(), pair[1].end());
    farEnd = CreateFileW(farName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, farEnd) << "error " << GetLastError();
    comm.SetDeviceName(port);
  }
  void TearDown() override {
    ClosePort();
    if (farEnd != INVALID_HANDLE_VALUE) CloseHandle(farEnd);
  }
  void Send(const std::string& bytes) {
    DWORD written = 0;
    ASSERT_TRUE(
        WriteFile(farEnd, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    ASSERT_EQ(bytes.size(), written);
  }
  TDCB DeviceState() {
    TDCB d;
    EXPECT_EQ(0, SystemCommPlatform().GetCommState(comm.Handle(), d));
    return d;
  }

  std::string port;
  HANDLE farEnd = INVALID_HANDLE_VALUE;
};

TEST_F(ComPortTest, BytesFromTheFarEndArriveThroughOnRxCharAndRead) {
  std::string received;
  comm.OnRxChar = [&](TObject* sender, int count) {
    EXPECT_EQ(static_cast<TObject*>(&comm), sender);
    std::vector<char> buffer(count);
    EXPECT_EQ(count, comm.Read(buffer.data(), count));
    received.append(buffer.data(), count);
  };
  comm.Open();  // all nine events: more than a pseudo-terminal can report under Wine
  Send("20000\r\n");
  RunUntil([&] { return received.size() >= 7; });
  EXPECT_EQ("20000\r\n", received);
  Send("19998\r\n");
  RunUntil([&] { return received.size() >= 14; });
  EXPECT_EQ("20000\r\n19998\r\n", received);
}

TEST_F(ComPortTest, ReadReturnsAtOnceWithNothingAndLeavesWhatItWasNotAskedFor) {
  int waiting = 0;
  comm.OnRxChar = [&](TObject*, int count) { waiting = count; };
  comm.Open();
  char buffer[16];
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(0, comm.Read(buffer, sizeof buffer));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  Send("abcdefghij");
  RunUntil([&] { return waiting == 10; });
  EXPECT_EQ(4, comm.Read(buffer, 4));
  EXPECT_EQ("abcd", std::string(buffer, 4));
  EXPECT_EQ("efghij", ReadAll());
  EXPECT_EQ(0, comm.Read(buffer, sizeof buffer));
}

TEST_F(ComPortTest, LineSettingsReachTheDevice) {
  comm.SetBaudRate(br4800);
  comm.Open();
  TDCB d = DeviceState();
  EXPECT_EQ(4800u, d.BaudRate);
  EXPECT_EQ(8, d.ByteSize);
  EXPECT_EQ(0, d.Parity);
  EXPECT_EQ(0, d.StopBits);
  // While open: at once. (Parity stays off: under Wine a pseudo-terminal refuses the
  // next line setting after a parity was set, tcsetattr failing with EINVAL.)
  comm.SetBaudRate(br19200);
  comm.SetFlowControl(fcSoftware);
  comm.EventChars().SetXonChar(1);
  d = DeviceState();
  EXPECT_EQ(19200u, d.BaudRate);
  EXPECT_EQ(dcb::fOutX | dcb::fInX, d.Flags & (dcb::fOutX | dcb::fInX));
  EXPECT_EQ(1, d.XonChar);
  EXPECT_EQ(19, d.XoffChar);
}

TEST_F(ComPortTest, SecondOpenOfTheSamePortFailsAsInUseUntilTheFirstCloses) {
  if (testsys::UnderWine()) GTEST_SKIP() << "Wine opens a COM port again although it is in use";
  comm.Open();
  TComm second;
  second.SetDeviceName(port);
  try {
    second.Open();
    FAIL() << "no error";
  } catch (const ECommError& e) {
    EXPECT_STREQ("Error accessing specified device (Error: 5) ", e.what());
  }
  EXPECT_FALSE(second.Enabled());
  comm.Close();  // the event thread may still hold the port: it must not matter
  EXPECT_NO_THROW(second.Open());
  auto thread = second.EventThread();
  second.Close();
  EXPECT_TRUE(thread->WaitForEnd(kPatience));
}

TEST_F(ComPortTest, CloseWhileTheThreadWaitsReturnsAndTheThreadEnds) {
  int calls = 0;
  comm.OnRxChar = [&](TObject*, int) { ++calls; };
  comm.Open();
  auto thread = comm.EventThread();
  comm.Close();
  EXPECT_FALSE(comm.Enabled());
  EXPECT_TRUE(thread->WaitForEnd(kPatience));
  Send("x");
  EXPECT_EQ(0, handOver.WaitForMessage(100));
  EXPECT_EQ(0, calls);
}

// The simulator sends its lines, pulls the plug, and comes back on the same port.
class SimulatorPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    port = Env("TAVROLIN_TEST_COM_SIM");
    sent = Split(Env("TAVROLIN_TEST_SIM_SENT"), ';');
    if (port.empty() || sent.size() != 2)
      GTEST_SKIP() << "no simulator on a COM port (wine_comports.sh)";
    comm.SetDeviceName(port);
    comm.SetBaudRate(br4800);
    comm.OnRxChar = [&](TObject*, int) { received += Take(); };
    comm.OnDeviceLost = [&](TObject*, const ECommError& reason) {
      ++lost;
      lostCode = reason.ErrorCode;
    };
    SetHandOver(&handOver);
  }
  void TearDown() override {
    comm.Close();
    SetHandOver(nullptr);
  }
  std::string Take() {
    char buffer[256];
    const int n = comm.Read(buffer, sizeof buffer);
    return std::string(buffer, n > 0 ? n : 0);
  }
  // What the simulator noted, one line each, as it went over the line (CR LF).
  static std::string Sent(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::string text, line;
    while (std::getline(in, line)) text += line + "\r\n";
    return text;
  }
  // Opens the port as a recorder would after an unplug: again and again until it is back.
  // The name may still lead to the old terminal for a moment, which opens but refuses
  // its settings; such an open is closed again.
  bool OpenWhenBack() {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < give_up) {
      try {
        comm.Open();
        return true;
      } catch (const ECommError&) {
        comm.Close();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    }
    return false;
  }

  std::string port;
  std::vector<std::string> sent;
  TRecordingHandOver handOver;
  TComm comm;
  std::string received;
  int lost = 0, lostCode = 0;
};

TEST_F(SimulatorPortTest, ReceivesEveryLineReportsTheUnplugOnceAndReopensAfterTheReplug) {
  ASSERT_TRUE(OpenWhenBack());
  while (lost == 0) ASSERT_EQ(1, handOver.WaitForMessage(20000));
  EXPECT_EQ(0, handOver.WaitForMessage(200));
  EXPECT_EQ(1, lost);
  EXPECT_NE(0, lostCode);
  EXPECT_EQ(Sent(sent[0]), received);
  EXPECT_EQ(7u * 40, received.size()) << "the first simulator sends 40 lines";
  comm.Close();

  received.clear();
  ASSERT_TRUE(OpenWhenBack());
  const size_t expected = 7 * 20;  // the second simulator's 20 lines
  while (received.size() < expected) ASSERT_EQ(1, handOver.WaitForMessage(20000));
  EXPECT_EQ(Sent(sent[1]), received);
  EXPECT_EQ(1, lost);
}

}  // namespace

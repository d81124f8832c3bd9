// The Windows device layer without a device: names, the device control block against
// the system's, events, and the errors of devices that are not there or not serial.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>

#include "serial/commint.h"
#include "serial/serialport_win.h"
#include "tests/support/tempdir.h"

namespace {

// In these rows, Com in any letter case plus a whole number from 1 up becomes upper case and loses
// leading zeros, so Com04 gives COM4. Com0, Com1x, Com and CNCA0 keep their spelling and get just
// the prefix, while text holding a backslash and the empty name come back unchanged.
TEST(DevicePath, MapsComNamesAndKeepsPaths) {
  const struct {
    const char* name;
    const char* path;
  } cases[] = {
      {"Com1", "\\\\.\\COM1"},
      {"COM9", "\\\\.\\COM9"},
      {"com12", "\\\\.\\COM12"},
      {"Com04", "\\\\.\\COM4"},
      {"Com0", "\\\\.\\Com0"},
      {"Com1x", "\\\\.\\Com1x"},
      {"Com", "\\\\.\\Com"},
      {"CNCA0", "\\\\.\\CNCA0"},
      {"\\\\.\\COM3", "\\\\.\\COM3"},
      {"C:\\tmp\\x", "C:\\tmp\\x"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(wincomm::DevicePath(c.name), c.path) << c.name;
}

// The flag word's bits are the system's bit fields, one by one.
TEST(DeviceControlBlock, FlagBitsAreTheSystemsBitFields) {
  const struct {
    uint32_t bit;
    // A bit field has no address, so each row sets its field through a function; lambdas without
    // captures convert to this plain pointer.
    void (*set)(DCB&);
  } cases[] = {
      {dcb::fBinary, [](DCB& d) { d.fBinary = 1; }},
      {dcb::fParity, [](DCB& d) { d.fParity = 1; }},
      {dcb::fOutxCtsFlow, [](DCB& d) { d.fOutxCtsFlow = 1; }},
      {dcb::fOutxDsrFlow, [](DCB& d) { d.fOutxDsrFlow = 1; }},
      {dcb::kDtrEnable, [](DCB& d) { d.fDtrControl = DTR_CONTROL_ENABLE; }},
      {dcb::kDtrHandshake, [](DCB& d) { d.fDtrControl = DTR_CONTROL_HANDSHAKE; }},
      {dcb::fDsrSensitivity, [](DCB& d) { d.fDsrSensitivity = 1; }},
      {dcb::fTXContinueOnXoff, [](DCB& d) { d.fTXContinueOnXoff = 1; }},
      {dcb::fOutX, [](DCB& d) { d.fOutX = 1; }},
      {dcb::fInX, [](DCB& d) { d.fInX = 1; }},
      {dcb::fErrorChar, [](DCB& d) { d.fErrorChar = 1; }},
      {dcb::fNull, [](DCB& d) { d.fNull = 1; }},
      {dcb::kRtsEnable, [](DCB& d) { d.fRtsControl = RTS_CONTROL_ENABLE; }},
      {dcb::kRtsHandshake, [](DCB& d) { d.fRtsControl = RTS_CONTROL_HANDSHAKE; }},
      {dcb::kRtsToggle, [](DCB& d) { d.fRtsControl = RTS_CONTROL_TOGGLE; }},
      {dcb::fAbortOnError, [](DCB& d) { d.fAbortOnError = 1; }},
  };
  for (const auto& c : cases) {
    // Starts all zero, so the word holds the row's field alone. The two-bit fields make this
    // matter: RTS_CONTROL_TOGGLE is 3 in bits 12 and 13, so kRtsToggle must be 0x3000, both bits
    // together.
    DCB d{};
    c.set(d);
    TDCB ours;
    std::memcpy(static_cast<void*>(&ours), &d, sizeof d);
    EXPECT_EQ(c.bit, ours.Flags);
  }
  // Takes a fresh TDCB, because the copies above overwrote DCBlength with zero.
  EXPECT_EQ(sizeof(DCB), TDCB{}.DCBlength);
}

TEST(Event, WithoutAHandleFailsWithTheInvalidHandleCodeInsteadOfWaiting) {
  TEvent event;  // as a TSimpleEvent whose creation failed
  // The async policy forces a thread of its own; a deferred call would make wait_for report
  // deferred, never ready.
  auto wait = std::async(std::launch::async, [&] { return event.WaitFor(kInfinite); });
  ASSERT_EQ(std::future_status::ready, wait.wait_for(std::chrono::seconds(5)));
  EXPECT_EQ(woFailed, wait.get());
  EXPECT_EQ(ERROR_INVALID_HANDLE, event.LastError());
}

// Needs a machine that has no port of this number.
TEST(BadDevice, MissingPortRaisesWithTheSystemsCode) {
  TComm comm;
  comm.SetDeviceName("Com200");
  try {
    comm.Open();
    // Unlike FAIL, this does not leave the function, so Enabled is still checked below.
    ADD_FAILURE() << "no error";
  } catch (const ECommError& e) {
    EXPECT_STREQ("Error accessing specified device (Error: 2) ", e.what());
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, e.ErrorCode);
  }
  EXPECT_FALSE(comm.Enabled());
}

TEST(BadDevice, AFileIsNoDeviceAndIsClosedAgain) {
  TempDir dir;
  dir.Write("port.txt", "x");
  TComm comm;
  comm.SetDeviceName(dir.File("port.txt"));
  try {
    comm.Open();
    ADD_FAILURE() << "no error";
  } catch (const ECommError& e) {
    EXPECT_STREQ("Invalid device handle, access denied (Error: -1) ", e.what());
  }
  EXPECT_FALSE(comm.Enabled());
  // Closed again: the file can be opened exclusively.
  const HANDLE h = CreateFileW(std::filesystem::path(dir.File("port.txt")).c_str(),
                               GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  // Share mode 0 is refused while another handle to the file is open. comm is still alive here, so
  // its destructor cannot be what closed the file.
  EXPECT_NE(INVALID_HANDLE_VALUE, h);
  CloseHandle(h);
}

// The port was never opened; ERROR_INVALID_HANDLE is the 6 in the text.
TEST(ClosedPort, ReadRaisesReadErrorWithTheInvalidHandleCode) {
  TComm comm;
  char buffer[4];
  try {
    comm.Read(buffer, sizeof buffer);
    FAIL() << "no error";
  } catch (const ECommError& e) {
    EXPECT_STREQ("Read error (Error: 6) ", e.what());
    EXPECT_EQ(ERROR_INVALID_HANDLE, e.ErrorCode);
  }
}

}  // namespace

// The Linux device layer without a device: names, the mapping of the device control block
// onto termios, and the helper that watches a call that blocks.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

#include "serial/commobjs.h"
#include "serial/modemwatch_linux.h"
#include "serial/serialport_linux.h"

namespace {

using linuxcomm::DcbToTermios;
using linuxcomm::TermiosToDcb;
using linuxcomm::TTermios;

// Checks the conversions of the Linux layer with tables, and its waiting helpers with a pipe and
// an eventfd in place of a port. DcbToTermios starts from the settings of CookedTerminal, so a bit
// it fails to clear shows up; the result then goes through TermiosToDcb to prove the way back.
// Refused settings must return EINVAL and leave the terminal structure untouched. The last tests
// make TBlockingWatcher end a read that is blocked and give TEvent no handle to wait on.
struct NameCase {
  const char* name;
  const char* path;
};

class DevicePathTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(DevicePathTest, MapsComNamesAndKeepsPaths) {
  EXPECT_EQ(GetParam().path, linuxcomm::DevicePath(GetParam().name));
}

// The ttyS number is one lower than the Com number, whatever the case of the letters: com12 gives
// ttyS11. Names that do not fit Com plus a number from 1 up, such as Com0 or Com1x, just get /dev/
// in front, while a full path stays as it is.
INSTANTIATE_TEST_SUITE_P(
    Table, DevicePathTest,
    ::testing::Values(NameCase{"Com1", "/dev/ttyS0"}, NameCase{"Com4", "/dev/ttyS3"},
                      NameCase{"COM9", "/dev/ttyS8"}, NameCase{"com12", "/dev/ttyS11"},
                      NameCase{"/dev/ttyUSB0", "/dev/ttyUSB0"},
                      NameCase{"/dev/pts/3", "/dev/pts/3"}, NameCase{"ttyUSB0", "/dev/ttyUSB0"},
                      NameCase{"Com0", "/dev/Com0"}, NameCase{"Com", "/dev/Com"},
                      NameCase{"Com1x", "/dev/Com1x"}, NameCase{"Com-1", "/dev/Com-1"},
                      NameCase{"", ""}));

// A terminal as the kernel sets up a new one: cooked, echoing, XON/XOFF output control.
TTermios CookedTerminal() {
  TTermios t;
  // This flag and most of those below must be gone after the conversion, which is why they are set
  // here.
  t.c_iflag = ICRNL | IXON;
  t.c_oflag = OPOST | ONLCR;
  // CLOCAL is absent on purpose for the checks: a test that finds it later knows the conversion
  // added it.
  t.c_cflag = B38400 | CS8 | CREAD | HUPCL;
  t.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | IEXTEN;
  t.c_cc[VSTART] = 17;
  t.c_cc[VSTOP] = 19;
  t.c_cc[VMIN] = 1;
  t.c_ispeed = t.c_ospeed = 38400;
  return t;
}

// Parity runs 0 none, 1 odd, 2 even, 3 mark, 4 space; stop bits are coded 0 for one, 1 for one and
// a half, 2 for two.
TDCB Line(uint32_t bps, uint8_t size, uint8_t parity, uint8_t stop, uint32_t flags = dcb::fBinary) {
  TDCB d;
  d.BaudRate = bps;
  d.ByteSize = size;
  d.Parity = parity;
  d.StopBits = stop;
  d.Flags = flags;
  // The same values as VSTART and VSTOP in CookedTerminal, so a case that is to prove the copying
  // needs other characters.
  d.XonChar = 17;
  d.XoffChar = 19;
  return d;
}

constexpr uint32_t kOtherRate = 0010000;  // the kernel's BOTHER: the rate is in the speeds
// CBAUD includes the kOtherRate bit, so masking with this compares the rate selection too, along
// with size, parity, stop bits and hardware flow control.
constexpr uint32_t kFrameBits = CBAUD | CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS;
constexpr uint32_t kInputBits = IXON | IXOFF | INPCK;

// Both expected values are complete within their masks: a bit of the mask that is not listed must
// be clear.
struct MappingCase {
  const char* name;
  TDCB dcb;
  uint32_t frame;  // c_cflag & kFrameBits
  uint32_t input;  // c_iflag & kInputBits
};

class TermiosMappingTest : public ::testing::TestWithParam<MappingCase> {};

TEST_P(TermiosMappingTest, SetsTheLineAndReadsItBack) {
  TTermios t = CookedTerminal();
  ASSERT_EQ(0, DcbToTermios(GetParam().dcb, t));
  // Printed in octal on failure, the notation the termios constants are defined in.
  EXPECT_EQ(GetParam().frame, t.c_cflag & kFrameBits) << std::oct << t.c_cflag;
  EXPECT_EQ(GetParam().input, t.c_iflag & kInputBits);
  // The speeds hold the plain number for every case, also where a B constant selects the rate.
  EXPECT_EQ(GetParam().dcb.BaudRate, t.c_ispeed);
  EXPECT_EQ(GetParam().dcb.BaudRate, t.c_ospeed);

  TDCB back;
  // TermiosToDcb changes the flags it is given and does not build them anew, so they need a
  // sensible start.
  back.Flags = dcb::fBinary | dcb::kDtrEnable | dcb::kRtsEnable;
  TermiosToDcb(t, back);
  const TDCB& d = GetParam().dcb;
  EXPECT_EQ(d.BaudRate, back.BaudRate);
  EXPECT_EQ(d.ByteSize, back.ByteSize);
  EXPECT_EQ(d.Parity, back.Parity);
  EXPECT_EQ(d.StopBits, back.StopBits);
  EXPECT_EQ(d.XonChar, back.XonChar);
  EXPECT_EQ(d.XoffChar, back.XoffChar);
  // Only flags that the terminal can hold are compared. The DTR and RTS modes are left out because
  // `back` starts with them enabled and Line does not set them.
  constexpr uint32_t kHeld = dcb::fParity | dcb::fOutX | dcb::fInX | dcb::fOutxCtsFlow;
  EXPECT_EQ(d.Flags & kHeld, back.Flags & kHeld);
}

// 4800 has a constant, B4800, while 14400 has none and goes through kOtherRate. Mark and space
// both use CMSPAR and differ in PARODD. CSTOPB stands for one and a half stop bits with five data
// bits and for two with the other sizes, so the way back has to look at the size: CS5 gives 1, CS7
// gives 2.
INSTANTIATE_TEST_SUITE_P(
    Table, TermiosMappingTest,
    ::testing::Values(
        MappingCase{"Line4800_8N1", Line(4800, 8, 0, 0), B4800 | CS8, 0},
        MappingCase{"Rate14400", Line(14400, 8, 0, 0), kOtherRate | CS8, 0},
        MappingCase{"Rate256000", Line(256000, 8, 0, 0), kOtherRate | CS8, 0},
        MappingCase{"Seven_Even_Two", Line(9600, 7, 2, 2), B9600 | CS7 | PARENB | CSTOPB, 0},
        MappingCase{"Six_Odd", Line(110, 6, 1, 0), B110 | CS6 | PARENB | PARODD, 0},
        MappingCase{"Mark", Line(1200, 8, 3, 0), B1200 | CS8 | PARENB | CMSPAR | PARODD, 0},
        MappingCase{"Space", Line(1200, 8, 4, 0), B1200 | CS8 | PARENB | CMSPAR, 0},
        MappingCase{"Five_OneAndAHalf", Line(300, 5, 0, 1), B300 | CS5 | CSTOPB, 0},
        MappingCase{"CtsFlow",
                    Line(9600, 8, 0, 0, dcb::fBinary | dcb::fOutxCtsFlow | dcb::kRtsHandshake),
                    B9600 | CS8 | CRTSCTS, 0},
        MappingCase{"XonXoff", Line(9600, 8, 0, 0, dcb::fBinary | dcb::fOutX | dcb::fInX),
                    B9600 | CS8, IXON | IXOFF},
        MappingCase{"ParityCheck", Line(9600, 8, 2, 0, dcb::fBinary | dcb::fParity),
                    B9600 | CS8 | PARENB, INPCK}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TermiosMapping, InputIsRawAndTheReceiverOnWithModemStatusIgnored) {
  TTermios t = CookedTerminal();
  ASSERT_EQ(0, DcbToTermios(Line(4800, 8, 0, 0), t));
  // IXON was set at the start and no flow control is requested, so it has to be cleared
  // explicitly.
  EXPECT_EQ(0u, t.c_iflag & (ICRNL | IXON | IXOFF | ISTRIP | IGNBRK | BRKINT | PARMRK | INPCK));
  EXPECT_EQ(0u, t.c_oflag & OPOST);
  EXPECT_EQ(0u, t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN));
  // CLOCAL makes the terminal ignore the carrier line; without it, opening or reading could depend
  // on a modem signal.
  EXPECT_EQ(unsigned(CREAD | CLOCAL | HUPCL), t.c_cflag & (CREAD | CLOCAL | HUPCL));
}

TEST(TermiosMapping, XonAndXoffCharactersGoToStartAndStop) {
  TDCB d = Line(9600, 8, 0, 0, dcb::fBinary | dcb::fOutX);
  // Differs from the 17 and 19 already in the terminal, so values merely left over would fail.
  d.XonChar = 1;
  d.XoffChar = 2;
  TTermios t = CookedTerminal();
  ASSERT_EQ(0, DcbToTermios(d, t));
  EXPECT_EQ(1, t.c_cc[VSTART]);
  EXPECT_EQ(2, t.c_cc[VSTOP]);
}

TEST(TermiosMapping, DriversFlagsComeFromTermiosButNotFromACookedDefault) {
  TDCB d;
  d.Flags = dcb::fBinary | dcb::kDtrEnable | dcb::kRtsEnable | dcb::fNull;
  TTermios t = CookedTerminal();
  t.c_cflag |= CRTSCTS;
  TermiosToDcb(t, d);  // IXON of a cooked terminal is for typing
  // kRtsEnable has given way to kRtsHandshake because CRTSCTS is set, fNull has passed through
  // unchanged, and fOutX is missing although IXON is set, since ICANON marks a terminal in cooked
  // mode.
  EXPECT_EQ(dcb::fBinary | dcb::kDtrEnable | dcb::fNull | dcb::fOutxCtsFlow | dcb::kRtsHandshake,
            d.Flags);
  EXPECT_EQ(38400u, d.BaudRate);
  t.c_lflag &= ~ICANON;  // set up for data, by this program or another
  TermiosToDcb(t, d);
  // IXON has not changed since the first call; clearing ICANON alone makes it count as output flow
  // control.
  EXPECT_NE(0u, d.Flags & dcb::fOutX);
}

// `spoil` turns an acceptable 9600 8N1 line into one that must be refused.
struct RefusalCase {
  const char* name;
  std::function<void(TDCB&)> spoil;
};

class TermiosRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(TermiosRefusalTest, IsRefusedWithEinvalAndLeavesTheTerminalAsItWas) {
  TDCB d = Line(9600, 8, 0, 0);
  GetParam().spoil(d);
  TTermios t = CookedTerminal();
  EXPECT_EQ(EINVAL, DcbToTermios(d, t));
  // Compared with a fresh cooked terminal: a conversion that wrote some fields before finding the
  // bad one would fail here.
  EXPECT_EQ(CookedTerminal().c_cflag, t.c_cflag);
  EXPECT_EQ(CookedTerminal().c_iflag, t.c_iflag);
}

// Stop bits are judged together with the size: one and a half is refused with eight data bits and
// two with five. Parity 5 is the first value past space. Equal XON and XOFF characters are tried
// with fInX set, when the two must be told apart.
INSTANTIATE_TEST_SUITE_P(
    Table, TermiosRefusalTest,
    ::testing::Values(RefusalCase{"FourDataBits", [](TDCB& d) { d.ByteSize = 4; }},
                      RefusalCase{"NineDataBits", [](TDCB& d) { d.ByteSize = 9; }},
                      RefusalCase{"OneAndAHalfWithEight", [](TDCB& d) { d.StopBits = 1; }},
                      RefusalCase{"TwoWithFive", [](TDCB& d) { d.ByteSize = 5, d.StopBits = 2; }},
                      RefusalCase{"UnknownParity", [](TDCB& d) { d.Parity = 5; }},
                      RefusalCase{"RateZero", [](TDCB& d) { d.BaudRate = 0; }},
                      RefusalCase{"DsrFlow", [](TDCB& d) { d.Flags |= dcb::fOutxDsrFlow; }},
                      RefusalCase{"DtrHandshake", [](TDCB& d) { d.Flags |= dcb::kDtrHandshake; }},
                      RefusalCase{"DsrSensitivity",
                                  [](TDCB& d) { d.Flags |= dcb::fDsrSensitivity; }},
                      RefusalCase{"RtsToggle", [](TDCB& d) { d.Flags |= dcb::kRtsToggle; }},
                      RefusalCase{"XonEqualsXoff",
                                  [](TDCB& d) { d.Flags |= dcb::fInX, d.XoffChar = d.XonChar; }}),
    [](const auto& info) { return std::string(info.param.name); });

// The watcher around a blocking call, tried with a read from an empty pipe.
class BlockingWatcherTest : public ::testing::Test {
 protected:
  BlockingWatcherTest() {
    EXPECT_EQ(0, pipe(pipe_));
    // Non-blocking, so that reading it with nothing announced fails at once; the test for a single
    // announcement relies on that.
    notify_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  }
  // A watcher is a local of the test body and is gone by now, so no helper is still reading when
  // the descriptors close.
  ~BlockingWatcherTest() override {
    close(pipe_[0]);
    close(pipe_[1]);
    close(notify_);
  }
  std::function<int()> ReadOne() {
    // Holds the descriptor by value, so the helper thread does not touch the fixture. The result
    // is 0 for a byte, EIO at the end of input, otherwise errno.
    return [fd = pipe_[0]] {
      char c;
      const ssize_t n = read(fd, &c, 1);
      return n == 1 ? 0 : n == 0 ? EIO : errno;
    };
  }
  bool Announced() {
    pollfd p{notify_, POLLIN, 0};
    if (poll(&p, 1, 5000) != 1) return false;
    eventfd_t n;
    // Reading sets the counter back to zero, so the next call waits for a new announcement. Two
    // that arrive before one read would count as one.
    eventfd_read(notify_, &n);
    return true;
  }
  int pipe_[2];
  int notify_;
};

TEST_F(BlockingWatcherTest, AnnouncesEachReturnAndEndsWhileBlocked) {
  // Ending a blocked helper depends on this; without it the end of the scope below could hang.
  ASSERT_TRUE(linuxcomm::TBlockingWatcher::CanInterrupt());
  {
    linuxcomm::TBlockingWatcher watcher(ReadOne(), notify_);
    ASSERT_EQ(1, write(pipe_[1], "x", 1));
    EXPECT_TRUE(Announced());
    ASSERT_EQ(1, write(pipe_[1], "y", 1));
    EXPECT_TRUE(Announced());
  }  // the helper is blocked in read() again here; leaving the scope must end it
  // Getting here is the check itself, since a helper that could not be interrupted would hold up
  // the watcher's destructor.
  SUCCEED();
}

TEST_F(BlockingWatcherTest, AnErrorIsAnnouncedOnceAndTheHelperEnds) {
  close(pipe_[1]);  // read() now returns 0: reported as EIO
  // Gives the fixture's destructor a valid descriptor to close in place of the one closed above.
  pipe_[1] = open("/dev/null", O_WRONLY | O_CLOEXEC);
  linuxcomm::TBlockingWatcher watcher(ReadOne(), notify_);
  EXPECT_TRUE(Announced());
  eventfd_t n = 0;
  // The counter was emptied by Announced, so a successful read would mean that the helper had gone
  // on after the error.
  EXPECT_NE(0, eventfd_read(notify_, &n));  // no second announcement
}

TEST(Event, WithoutAHandleFailsWithEbadfInsteadOfWaiting) {
  TEvent event;  // as a TSimpleEvent whose creation failed
  // The endless timeout is deliberate: an implementation that waits would hang here and not return
  // woFailed.
  EXPECT_EQ(woFailed, event.WaitFor(kInfinite));
  EXPECT_EQ(EBADF, event.LastError());
}

}  // namespace

// The serial device on Linux: a terminal device opened by path and set up with the
// kernel's termios (termios2, so any bit rate can be set), with the event wait built on
// epoll. How the component's settings map onto a terminal is decided here:
//
// - Names: "ComN" (any case, N >= 1) is /dev/ttyS(N-1); a name with a "/" is used as
//   typed (/dev/ttyUSB0, /dev/pts/3); any other name is looked for in /dev.
// - Exclusive use: flock(LOCK_EX) plus TIOCEXCL. A device in use fails with EBUSY (16).
// - Refused with EINVAL (the setter or Open then raises "Error updating
//   DataControlBlock"): 4 data bits, 1.5 stop bits with 6 to 8 data bits and 2 stop
//   bits with 5 (as on Windows), DTR/DSR handshake (fOutxDsrFlow, DTR control
//   "handshake"), DSR sensitivity, RTS "toggle", XON equal to XOFF with XON/XOFF on, a
//   rate of 0, and read time-outs other than "return at once".
// - fOutxCtsFlow or RTS "handshake" sets CRTSCTS (Linux has one switch for both).
// - fParity sets INPCK: a byte with a parity or framing error then reaches the reader
//   as 0; that is also what fErrorChar gives here (Linux has no other replacement).
// - fNull: NUL bytes are dropped as Read takes them from the driver.
// - Stored but without effect: XonLim and XoffLim (the kernel has fixed thresholds),
//   fTXContinueOnXoff (Linux keeps sending after its own XOFF anyway), fAbortOnError,
//   ErrorChar, EofChar and EvtChar; GetCommState reports them as last set.
// - Queue sizes (SetupComm) are accepted and recorded: the kernel's queues have a fixed
//   size.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "serial/commplatform.h"

namespace linuxcomm {

// The device path for a device name.
std::string DevicePath(const std::string& deviceName);

// The kernel's termios2, field for field.
struct TTermios {
  uint32_t c_iflag = 0;
  uint32_t c_oflag = 0;
  uint32_t c_cflag = 0;
  uint32_t c_lflag = 0;
  uint8_t c_line = 0;
  uint8_t c_cc[19] = {};
  uint32_t c_ispeed = 0;
  uint32_t c_ospeed = 0;
};

// Puts the settings of `dcb` into `t` (raw input, no output processing, receiver on,
// modem status lines ignored, reads return at once); returns 0 or EINVAL, leaving `t`
// untouched when refused.
int DcbToTermios(const TDCB& dcb, TTermios& t);
// Reads the settings that termios holds back into `dcb`: rate, size, parity, stop bits,
// XON and XOFF characters, and the flag bits fBinary, fParity, CTS/RTS handshake, fOutX
// (not from a terminal still in its cooked default), fInX. Other members are not touched.
void TermiosToDcb(const TTermios& t, TDCB& dcb);

class TLinuxCommPlatform : public TCommPlatform {
 public:
  int OpenDevice(const std::string& name, THandle& handle) override;
  bool IsCharDevice(THandle handle) override;
  void CloseDevice(THandle handle) override;
  int SetupComm(THandle handle, int32_t inQueue, int32_t outQueue) override;
  int GetCommState(THandle handle, TDCB& dcb) override;
  int SetCommState(THandle handle, const TDCB& dcb) override;
  int SetCommTimeouts(THandle handle, const TCommTimeouts& timeouts) override;
  int ReadFile(THandle handle, void* buffer, int32_t count, int& error) override;
  int ClearCommError(THandle handle, TCommStatus& status) override;
  std::unique_ptr<TCommEventWaiter> CreateEventWaiter(THandle handle, uint32_t mask,
                                                      const TEvent& stop) override;

 private:
  struct TErrorCounts {
    uint32_t rxOver = 0, overrun = 0, parity = 0, frame = 0, brk = 0;
  };
  // What the kernel does not keep for an open device.
  struct TDevice {
    TDCB lastSet;
    bool stateSet = false;
    bool stripNull = false;
    int32_t inQueue = 0, outQueue = 0;
    bool counted = false;  // the driver counts line errors (TIOCGICOUNT)
    TErrorCounts counts;   // at the last status query
  };
  static bool ReadErrorCounts(THandle handle, TErrorCounts& counts);
  static uint32_t ErrorFlags(const TErrorCounts& was, const TErrorCounts& now);
  std::mutex lock_;
  std::map<THandle, TDevice> devices_;
};

}  // namespace linuxcomm

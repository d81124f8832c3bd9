// The device functions the serial component and its event thread rely on. The
// component talks to the device only through this interface, so tests can put a
// scripted device in its place. One implementation per system, chosen in CMake:
// serialport_linux.h (terminals) and serialport_win.h (the Win32 communications API).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "serial/commobjs.h"

// The component's device control block: the line settings as numbers and one flag word.
struct TDCB {
  uint32_t DCBlength = sizeof(TDCB);
  uint32_t BaudRate = 0;  // bits per second
  uint32_t Flags = 0;     // the bits of namespace dcb below
  uint16_t wReserved = 0;
  uint16_t XonLim = 0;
  uint16_t XoffLim = 0;
  uint8_t ByteSize = 0;
  uint8_t Parity = 0;    // 0 none, 1 odd, 2 even, 3 mark, 4 space
  uint8_t StopBits = 0;  // 0 one, 1 one and a half, 2 two
  char XonChar = 0;
  char XoffChar = 0;
  char ErrorChar = 0;
  char EofChar = 0;
  char EvtChar = 0;
  uint16_t wReserved1 = 0;
};

namespace dcb {
inline constexpr uint32_t fBinary = 0x0001;
inline constexpr uint32_t fParity = 0x0002;
inline constexpr uint32_t fOutxCtsFlow = 0x0004;
inline constexpr uint32_t fOutxDsrFlow = 0x0008;
inline constexpr uint32_t kDtrControlMask = 0x0030;  // two bits: 0 off, 1 on, 2 handshake
inline constexpr uint32_t kDtrEnable = 0x0010;
inline constexpr uint32_t kDtrHandshake = 0x0020;
inline constexpr uint32_t fDsrSensitivity = 0x0040;
inline constexpr uint32_t fTXContinueOnXoff = 0x0080;
inline constexpr uint32_t fOutX = 0x0100;
inline constexpr uint32_t fInX = 0x0200;
inline constexpr uint32_t fErrorChar = 0x0400;
inline constexpr uint32_t fNull = 0x0800;
inline constexpr uint32_t kRtsControlMask = 0x3000;  // 0 off, 1 on, 2 handshake, 3 toggle
inline constexpr uint32_t kRtsEnable = 0x1000;
inline constexpr uint32_t kRtsHandshake = 0x2000;
inline constexpr uint32_t kRtsToggle = 0x3000;
inline constexpr uint32_t fAbortOnError = 0x4000;
}  // namespace dcb

// Device event bits, as the event wait reports them and HandleCommEvents tests them.
namespace ev {
inline constexpr uint32_t kRxChar = 0x0001;
inline constexpr uint32_t kRxFlag = 0x0002;
inline constexpr uint32_t kTxEmpty = 0x0004;
inline constexpr uint32_t kCts = 0x0008;
inline constexpr uint32_t kDsr = 0x0010;
inline constexpr uint32_t kRlsd = 0x0020;
inline constexpr uint32_t kBreak = 0x0040;
inline constexpr uint32_t kErr = 0x0080;
inline constexpr uint32_t kRing = 0x0100;
}  // namespace ev

// Line-error flags that the status query reports (handed to OnError).
namespace ce {
inline constexpr uint32_t kRxOver = 0x0001;   // the driver's input buffer overflowed
inline constexpr uint32_t kOverrun = 0x0002;  // the UART lost a character
inline constexpr uint32_t kRxParity = 0x0004;
inline constexpr uint32_t kFrame = 0x0008;
inline constexpr uint32_t kBreak = 0x0010;
}  // namespace ce

struct TCommTimeouts {
  uint32_t ReadIntervalTimeout = 0;
  uint32_t ReadTotalTimeoutMultiplier = 0;
  uint32_t ReadTotalTimeoutConstant = 0;
  uint32_t WriteTotalTimeoutMultiplier = 0;
  uint32_t WriteTotalTimeoutConstant = 0;
};
inline constexpr uint32_t kMaxDword = 0xFFFFFFFFu;

// What the status query returns: line errors since the last query, bytes waiting.
struct TCommStatus {
  uint32_t Errors = 0;
  uint32_t InQueue = 0;
};

// Waits for the events of one open device. Created on the main thread, used by the
// event thread only. It holds its own reference to the device, so the component can
// release its handle while the waiter still exists.
class TCommEventWaiter {
 public:
  enum class TResult {
    Events,   // `events` holds the event bits that happened (never 0)
    Stopped,  // the stop event is signalled
    Lost,     // the device cannot be watched any more; `error` holds the system's code
  };
  virtual ~TCommEventWaiter() = default;
  // Blocks without using the processor until one of the three happens.
  virtual TResult Wait(uint32_t& events, int& error) = 0;
};

// Every operation that can fail returns 0 or the system's error code (errno, or
// GetLastError() on Windows).
class TCommPlatform {
 public:
  virtual ~TCommPlatform() = default;
  // Opens the named device for exclusive reading and writing; reads never block.
  virtual int OpenDevice(const std::string& name, THandle& handle) = 0;
  virtual bool IsCharDevice(THandle handle) = 0;
  // Releases the device as a last close would: other openers may use it at once.
  virtual void CloseDevice(THandle handle) = 0;
  // Sizes of the input and output queues.
  virtual int SetupComm(THandle handle, int32_t inQueue, int32_t outQueue) = 0;
  // Leaves `dcb` untouched on failure.
  virtual int GetCommState(THandle handle, TDCB& dcb) = 0;
  virtual int SetCommState(THandle handle, const TDCB& dcb) = 0;
  virtual int SetCommTimeouts(THandle handle, const TCommTimeouts& timeouts) = 0;
  // Reads what has arrived, at most `count` bytes, and returns at once: the number of
  // bytes (0 when nothing is waiting), or -1 with the system's code in `error`.
  virtual int ReadFile(THandle handle, void* buffer, int32_t count, int& error) = 0;
  // Reads and clears the line-error state; leaves `status` untouched on failure.
  virtual int ClearCommError(THandle handle, TCommStatus& status) = 0;
  // Starts watching for the events in `mask` (ev bits); `stop` ends every wait.
  virtual std::unique_ptr<TCommEventWaiter> CreateEventWaiter(THandle handle, uint32_t mask,
                                                              const TEvent& stop) = 0;
};

// The platform of this system.
TCommPlatform& SystemCommPlatform();
// Puts the calling thread one step above normal priority, where the system allows it.
void RaiseThreadPriority();

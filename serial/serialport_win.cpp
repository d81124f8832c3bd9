#include <windows.h>

#include "serial/serialport_win.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstddef>
#include <cstring>

namespace wincomm {

// The component's records are the system's, byte for byte.
static_assert(sizeof(TDCB) == sizeof(DCB), "TDCB mirrors DCB");
static_assert(offsetof(TDCB, BaudRate) == offsetof(DCB, BaudRate));
static_assert(offsetof(TDCB, wReserved) == offsetof(DCB, wReserved));
static_assert(offsetof(TDCB, XonLim) == offsetof(DCB, XonLim));
static_assert(offsetof(TDCB, XoffLim) == offsetof(DCB, XoffLim));
static_assert(offsetof(TDCB, ByteSize) == offsetof(DCB, ByteSize));
static_assert(offsetof(TDCB, Parity) == offsetof(DCB, Parity));
static_assert(offsetof(TDCB, StopBits) == offsetof(DCB, StopBits));
static_assert(offsetof(TDCB, XonChar) == offsetof(DCB, XonChar));
static_assert(offsetof(TDCB, XoffChar) == offsetof(DCB, XoffChar));
static_assert(offsetof(TDCB, ErrorChar) == offsetof(DCB, ErrorChar));
static_assert(offsetof(TDCB, EofChar) == offsetof(DCB, EofChar));
static_assert(offsetof(TDCB, EvtChar) == offsetof(DCB, EvtChar));
static_assert(offsetof(TDCB, wReserved1) == offsetof(DCB, wReserved1));
static_assert(sizeof(TCommTimeouts) == sizeof(COMMTIMEOUTS), "TCommTimeouts mirrors COMMTIMEOUTS");
static_assert(ev::kRxChar == EV_RXCHAR && ev::kRxFlag == EV_RXFLAG && ev::kTxEmpty == EV_TXEMPTY &&
              ev::kCts == EV_CTS && ev::kDsr == EV_DSR && ev::kRlsd == EV_RLSD &&
              ev::kBreak == EV_BREAK && ev::kErr == EV_ERR && ev::kRing == EV_RING);
static_assert(ce::kRxOver == CE_RXOVER && ce::kOverrun == CE_OVERRUN &&
              ce::kRxParity == CE_RXPARITY && ce::kFrame == CE_FRAME && ce::kBreak == CE_BREAK);

namespace {

HANDLE Win(THandle handle) {
  return reinterpret_cast<HANDLE>(handle);
}

int LastError() {
  return static_cast<int>(GetLastError());
}

std::wstring Wide(const std::string& text) {
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

// The events a device reports through its receiver alone, without line-status or
// modem-line support.
constexpr uint32_t kDataEvents = ev::kRxChar | ev::kRxFlag | ev::kTxEmpty;

// How long an Open waits for the event thread of a port just closed to let it go.
constexpr auto kReleaseWait = std::chrono::milliseconds(1000);
// The pause before a failed event wait is tried again while the device still answers.
constexpr DWORD kRetryPauseMs = 10;
// A wait is renewed after this long: under Wine a pending wait on a pseudo-terminal can
// miss what arrives, while a new one sees the bytes waiting at once.
constexpr DWORD kRenewWaitMs = 1000;

}  // namespace

// ---------------------------------------------------------------------------------------
// Device names

std::string DevicePath(const std::string& deviceName) {
  if (deviceName.find_first_of("\\/:") != std::string::npos) return deviceName;
  const bool comPrefix = deviceName.size() > 3 && deviceName.size() <= 8 &&
                         std::tolower(static_cast<unsigned char>(deviceName[0])) == 'c' &&
                         std::tolower(static_cast<unsigned char>(deviceName[1])) == 'o' &&
                         std::tolower(static_cast<unsigned char>(deviceName[2])) == 'm';
  if (comPrefix) {
    const std::string digits = deviceName.substr(3);
    if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
        std::stol(digits) >= 1)
      return "\\\\.\\COM" + std::to_string(std::stol(digits));
  }
  return deviceName.empty() ? deviceName : "\\\\.\\" + deviceName;
}

// ---------------------------------------------------------------------------------------
// The event wait

class TWinEventWaiter : public TCommEventWaiter {
 public:
  TWinEventWaiter(TWinCommPlatform& platform, THandle handle, const std::string& path,
                  uint32_t mask, const TEvent& stop);
  ~TWinEventWaiter() override;
  TResult Wait(uint32_t& events, int& error) override;
  // From the main thread, when the component closes the device: ends a pending wait.
  void Cancel() {
    if (device_) CancelIoEx(device_, &overlapped_);
  }

 private:
  enum class TNext { Again, Stopped, Lost };
  TNext Failed(DWORD code, bool atOnce, int& error);
  bool StopDuring(DWORD ms) { return WaitForSingleObject(stop_, ms) == WAIT_OBJECT_0; }

  TWinCommPlatform& platform_;
  THandle handle_;
  std::string path_;
  uint32_t mask_;
  HANDLE stop_;
  HANDLE device_ = nullptr;  // our own duplicate of the component's handle
  int setupError_ = 0;
  OVERLAPPED overlapped_{};
  DWORD happened_ = 0;  // written by the system when a pending wait completes
  bool pending_ = false;
  bool narrowed_ = false;
};

TWinEventWaiter::TWinEventWaiter(TWinCommPlatform& platform, THandle handle,
                                 const std::string& path, uint32_t mask, const TEvent& stop)
    : platform_(platform), handle_(handle), path_(path), mask_(mask), stop_(Win(stop.Handle())) {
  overlapped_.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  const HANDLE self = GetCurrentProcess();
  if (!DuplicateHandle(self, Win(handle), self, &device_, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
    setupError_ = LastError();
    device_ = nullptr;
  } else if (!overlapped_.hEvent) {
    setupError_ = LastError();
  }
  if (device_) SetCommMask(device_, mask_);  // its result is not needed: the wait tells
  platform_.Watching(path_, handle_, this);
}

TWinEventWaiter::~TWinEventWaiter() {
  platform_.Released(handle_, this);  // no Cancel from Close after this
  if (device_ && pending_) {
    // The system writes into the record until the wait has ended.
    DWORD ignored;
    CancelIoEx(device_, &overlapped_);
    GetOverlappedResult(device_, &overlapped_, &ignored, TRUE);
  }
  if (device_) CloseHandle(device_);
  if (overlapped_.hEvent) CloseHandle(overlapped_.hEvent);
  platform_.Unwatched(path_);
}

// The device still answers when its line settings can be read; unlike the status query,
// that leaves the line errors for HandleCommEvents to report.
TWinEventWaiter::TNext TWinEventWaiter::Failed(DWORD code, bool atOnce, int& error) {
  DCB settings{};
  settings.DCBlength = sizeof settings;
  if (!::GetCommState(device_, &settings)) {
    error = LastError();
    return TNext::Lost;
  }
  if (atOnce && !narrowed_ && (code == ERROR_NOT_SUPPORTED || code == ERROR_INVALID_PARAMETER) &&
      (mask_ & ~kDataEvents) != 0) {
    narrowed_ = true;
    mask_ &= kDataEvents;
    SetCommMask(device_, mask_);
    return TNext::Again;
  }
  if (code == ERROR_OPERATION_ABORTED) return TNext::Again;
  return StopDuring(kRetryPauseMs) ? TNext::Stopped : TNext::Again;
}

TCommEventWaiter::TResult TWinEventWaiter::Wait(uint32_t& events, int& error) {
  if (setupError_ != 0) {
    error = setupError_;
    return TResult::Lost;
  }
  for (;;) {
    TNext next = TNext::Again;
    bool completed = false;
    if (!pending_) {
      if (::WaitCommEvent(device_, &happened_, &overlapped_))
        completed = true;
      else if (GetLastError() == ERROR_IO_PENDING)
        pending_ = true;
      else
        next = Failed(GetLastError(), true, error);
    }
    if (pending_) {
      const HANDLE both[2] = {stop_, overlapped_.hEvent};
      const DWORD woke = WaitForMultipleObjects(2, both, FALSE, kRenewWaitMs);
      if (woke == WAIT_OBJECT_0) return TResult::Stopped;  // the wait stays for ~TWinEventWaiter
      if (woke == WAIT_TIMEOUT) {
        CancelIoEx(device_, &overlapped_);  // ends as cancelled, then starts anew
        continue;
      }
      if (woke != WAIT_OBJECT_0 + 1) {
        error = LastError();
        return TResult::Lost;
      }
      DWORD ignored;
      pending_ = false;
      if (GetOverlappedResult(device_, &overlapped_, &ignored, FALSE))
        completed = true;
      else
        next = Failed(GetLastError(), false, error);
    }
    if (next == TNext::Stopped) return TResult::Stopped;
    if (next == TNext::Lost) return TResult::Lost;
    if (completed && (happened_ & mask_) != 0) {
      events = happened_ & mask_;
      return TResult::Events;
    }
    if (StopDuring(0)) return TResult::Stopped;
  }
}

// ---------------------------------------------------------------------------------------
// Opening and closing

void TWinCommPlatform::Watching(const std::string& path, THandle handle, TWinEventWaiter* waiter) {
  std::lock_guard<std::mutex> lock(lock_);
  ++watched_[path];
  waiters_[handle] = waiter;
}

void TWinCommPlatform::Released(THandle handle, TWinEventWaiter* waiter) {
  std::lock_guard<std::mutex> lock(lock_);
  auto it = waiters_.find(handle);
  if (it != waiters_.end() && it->second == waiter) waiters_.erase(it);
}

void TWinCommPlatform::Unwatched(const std::string& path) {
  std::lock_guard<std::mutex> lock(lock_);
  if (--watched_[path] == 0) watched_.erase(path);
  unwatched_.notify_all();
}

// Only the duplicates of closed devices are waited for: a device that one of our
// components holds open stays refused.
bool TWinCommPlatform::WaitUntilUnwatched(const std::string& path) {
  std::unique_lock<std::mutex> lock(lock_);
  if (watched_.count(path) == 0) return false;
  for (const auto& open : paths_)
    if (open.second == path) return false;
  return unwatched_.wait_for(lock, kReleaseWait, [&] { return watched_.count(path) == 0; });
}

int TWinCommPlatform::OpenDevice(const std::string& name, THandle& handle) {
  const std::string path = DevicePath(name);
  const std::wstring wide = Wide(path);
  auto open = [&] {
    return CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                       FILE_FLAG_OVERLAPPED, nullptr);
  };
  HANDLE h = open();
  // Our own event thread of a port just closed may still hold it for a moment.
  if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED &&
      WaitUntilUnwatched(path))
    h = open();
  if (h == INVALID_HANDLE_VALUE) return LastError();
  handle = reinterpret_cast<THandle>(h);
  std::lock_guard<std::mutex> lock(lock_);
  paths_[handle] = path;
  return 0;
}

bool TWinCommPlatform::IsCharDevice(THandle handle) {
  return GetFileType(Win(handle)) == FILE_TYPE_CHAR;
}

void TWinCommPlatform::CloseDevice(THandle handle) {
  {
    std::lock_guard<std::mutex> lock(lock_);
    paths_.erase(handle);
    auto waiter = waiters_.find(handle);
    if (waiter != waiters_.end()) waiter->second->Cancel();
  }
  PurgeComm(Win(handle), PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);
  CloseHandle(Win(handle));
}

// ---------------------------------------------------------------------------------------
// Settings, reading, status

int TWinCommPlatform::SetupComm(THandle handle, int32_t inQueue, int32_t outQueue) {
  return ::SetupComm(Win(handle), static_cast<DWORD>(inQueue), static_cast<DWORD>(outQueue))
             ? 0
             : LastError();
}

int TWinCommPlatform::GetCommState(THandle handle, TDCB& dcb) {
  DCB d{};
  d.DCBlength = sizeof d;
  if (!::GetCommState(Win(handle), &d)) return LastError();
  std::memcpy(static_cast<void*>(&dcb), &d, sizeof d);
  return 0;
}

int TWinCommPlatform::SetCommState(THandle handle, const TDCB& dcb) {
  DCB d;
  std::memcpy(&d, &dcb, sizeof d);
  return ::SetCommState(Win(handle), &d) ? 0 : LastError();
}

int TWinCommPlatform::SetCommTimeouts(THandle handle, const TCommTimeouts& timeouts) {
  COMMTIMEOUTS t;
  std::memcpy(&t, &timeouts, sizeof t);
  return ::SetCommTimeouts(Win(handle), &t) ? 0 : LastError();
}

int TWinCommPlatform::ReadFile(THandle handle, void* buffer, int32_t count, int& error) {
  if (count < 0) {
    error = ERROR_INVALID_PARAMETER;
    return -1;
  }
  OVERLAPPED overlapped{};
  overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!overlapped.hEvent) {
    error = LastError();
    return -1;
  }
  DWORD n = 0;
  bool ok = ::ReadFile(Win(handle), buffer, static_cast<DWORD>(count), nullptr, &overlapped);
  if (!ok && GetLastError() == ERROR_IO_PENDING) {
    // With the component's time-outs the driver answers at once; one that holds the read
    // back (Wine on an empty queue) is stopped here, and the read keeps what it got.
    CancelIoEx(Win(handle), &overlapped);
    ok = true;
  } else if (!ok) {
    error = LastError();
  }
  if (ok && !GetOverlappedResult(Win(handle), &overlapped, &n, TRUE)) {
    if (GetLastError() != ERROR_OPERATION_ABORTED) {
      error = LastError();
      ok = false;
    }
  }
  CloseHandle(overlapped.hEvent);
  return ok ? static_cast<int>(n) : -1;
}

int TWinCommPlatform::ClearCommError(THandle handle, TCommStatus& status) {
  DWORD errors = 0;
  COMSTAT comStat{};
  if (!::ClearCommError(Win(handle), &errors, &comStat)) return LastError();
  status.Errors = errors;
  status.InQueue = comStat.cbInQue;
  return 0;
}

std::unique_ptr<TCommEventWaiter> TWinCommPlatform::CreateEventWaiter(THandle handle, uint32_t mask,
                                                                      const TEvent& stop) {
  std::string path;
  {
    std::lock_guard<std::mutex> lock(lock_);
    auto it = paths_.find(handle);
    if (it != paths_.end()) path = it->second;
  }
  return std::make_unique<TWinEventWaiter>(*this, handle, path, mask, stop);
}

}  // namespace wincomm

TCommPlatform& SystemCommPlatform() {
  static wincomm::TWinCommPlatform platform;
  return platform;
}

void RaiseThreadPriority() {
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL);
}

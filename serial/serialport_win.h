// The serial device on Windows, straight on the Win32 communications API: the device
// control block and the time-outs go to the driver as the component fills them, reads
// and the event wait are overlapped, and every error is the system's GetLastError().
//
// - Names: "ComN" (any case, N >= 1) is \\.\COMN, so ports above 9 work too; a name
//   with "\", "/" or ":" is used as typed; any other name is looked for among the
//   devices (\\.\name).
// - Exclusive use: the device is opened without sharing; a port in use fails with
//   ERROR_ACCESS_DENIED (5).
// - Reads return at once with what has arrived: a read that the driver still holds
//   back is broken off (CancelIoEx) and keeps what it got.
// - The event wait (WaitCommEvent) runs on a duplicate of the device handle together
//   with the stop event, so a handle that Close releases is never used again. A device
//   that cannot report line errors or modem lines (ERROR_NOT_SUPPORTED: Wine on a
//   pseudo-terminal) is watched for the events it can report. A wait that ends without
//   events (cancelled, as Wine does every few milliseconds on such a device) is started
//   again; the device counts as lost once its settings can no longer be read.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "serial/commplatform.h"

namespace wincomm {

// The name handed to the system's open call for a device name.
std::string DevicePath(const std::string& deviceName);

class TWinEventWaiter;

class TWinCommPlatform : public TCommPlatform {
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
  friend class TWinEventWaiter;
  // A waiter that still holds its duplicate keeps the device open: an Open of the same
  // device waits a moment for it to let go.
  void Watching(const std::string& path, THandle handle, TWinEventWaiter* waiter);
  void Released(THandle handle, TWinEventWaiter* waiter);  // takes no Cancel any more
  void Unwatched(const std::string& path);                 // its duplicate is closed
  bool WaitUntilUnwatched(const std::string& path);

  std::mutex lock_;
  std::condition_variable unwatched_;
  std::map<THandle, std::string> paths_;         // open devices
  std::map<THandle, TWinEventWaiter*> waiters_;  // by the component's handle
  std::map<std::string, int> watched_;           // duplicates alive, by device path
};

}  // namespace wincomm

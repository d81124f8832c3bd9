// Small synchronisation objects of the serial component: a kernel object with a
// descriptor, a manual-reset event that can be waited for with a time-out (an eventfd,
// so it can also be watched together with other descriptors), and a lock.
#pragma once

#include <cstdint>
#include <mutex>

#include "serial/classes.h"

// Platform handle of a device or an event: a file descriptor; -1 is the invalid value.
using THandle = int;
inline constexpr THandle INVALID_HANDLE_VALUE = -1;

// A wait time in milliseconds with all bits set waits without limit.
inline constexpr uint32_t INFINITE = 0xFFFFFFFFu;

enum TWaitOutcome { woSignalled, woTimedOut, woAbandoned, woFailed };

class THandleObject : public TObject {
 public:
  ~THandleObject() override;  // closes Handle
  const char* ClassName() const override { return "THandleObject"; }
  THandle Handle() const { return FHandle; }
  int32_t LastError() const { return FLastError; }

 protected:
  THandle FHandle = INVALID_HANDLE_VALUE;
  int32_t FLastError = 0;
};

class TEvent : public THandleObject {
 public:
  const char* ClassName() const override { return "TEvent"; }
  // Waits until the event is signalled or `Timeout` milliseconds have passed. A failed
  // wait stores the system's error code in LastError. Linux has no abandoned waits.
  TWaitOutcome WaitFor(uint32_t Timeout);
  void SetEvent();
  void ResetEvent();
};

// Manual reset, initially not signalled. A failure to create it is not reported; its
// waits then fail (woFailed, LastError EBADF).
class TSimpleEvent : public TEvent {
 public:
  TSimpleEvent();
  const char* ClassName() const override { return "TSimpleEvent"; }
};

// A recursive lock, as the platform's critical sections are: the thread holding it may
// take it again.
class TCriticalSection : public TObject {
 public:
  const char* ClassName() const override { return "TCriticalSection"; }
  void Acquire() { FSection.lock(); }
  void Release() { FSection.unlock(); }
  void Enter() { Acquire(); }
  void Leave() { Release(); }

 private:
  std::recursive_mutex FSection;
};

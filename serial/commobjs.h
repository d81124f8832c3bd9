// Small synchronisation objects of the serial component: a kernel object with a handle,
// a manual-reset event that can be waited for with a time-out, and a lock. One file per
// system implements them (commobjs_linux.cpp: an eventfd, so it can also be watched
// together with other descriptors; commobjs_win.cpp: a Win32 event).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <mutex>

#include "serial/classes.h"

// Platform handle of a device or an event: a file descriptor, or a Win32 handle (which
// is pointer-sized); -1, all bits set, is the invalid value on both.
using THandle = std::intptr_t;
inline constexpr THandle kInvalidHandle = -1;

// A wait time in milliseconds with all bits set waits without limit.
inline constexpr uint32_t kInfinite = 0xFFFFFFFFu;

enum TWaitOutcome { woSignalled, woTimedOut, woAbandoned, woFailed };

class THandleObject : public TObject {
 public:
  ~THandleObject() override;  // closes Handle
  const char* ClassName() const override { return "THandleObject"; }
  THandle Handle() const { return FHandle; }
  int32_t LastError() const { return FLastError; }

 protected:
  THandle FHandle = kInvalidHandle;
  int32_t FLastError = 0;
};

class TEvent : public THandleObject {
 public:
  const char* ClassName() const override { return "TEvent"; }
  // Waits until the event is signalled or `Timeout` milliseconds have passed. A failed
  // wait stores the system's error code in LastError. Events are never abandoned.
  TWaitOutcome WaitFor(uint32_t Timeout);
  void SetEvent();
  void ResetEvent();
  // Waits until one of `Events` is signalled: the position of a signalled one in the
  // list, or -1 when `Timeout` milliseconds passed or the wait failed.
  static int WaitForAny(std::initializer_list<const TEvent*> Events, uint32_t Timeout);
};

// Manual reset, initially not signalled. A failure to create it is not reported; its
// waits then fail (woFailed, LastError the system's code for an invalid handle).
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

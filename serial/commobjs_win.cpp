// The event objects on Windows: Win32 manual-reset events.
#include <windows.h>

#include <vector>

#include "serial/commobjs.h"

namespace {
HANDLE Win(THandle handle) {
  return reinterpret_cast<HANDLE>(handle);
}
}  // namespace

THandleObject::~THandleObject() {
  if (FHandle != kInvalidHandle) CloseHandle(Win(FHandle));
}

TWaitOutcome TEvent::WaitFor(uint32_t Timeout) {
  // The invalid value is also the pseudo handle of the process itself, which a wait
  // would take for a real object and never see signalled.
  if (FHandle == kInvalidHandle) {
    FLastError = ERROR_INVALID_HANDLE;
    return woFailed;
  }
  switch (WaitForSingleObject(Win(FHandle), Timeout)) {
    case WAIT_OBJECT_0:
      return woSignalled;
    case WAIT_TIMEOUT:
      return woTimedOut;
    case WAIT_ABANDONED:
      return woAbandoned;
    case WAIT_FAILED:
      FLastError = static_cast<int32_t>(GetLastError());
      return woFailed;
    default:
      return woFailed;
  }
}

void TEvent::SetEvent() {
  if (FHandle != kInvalidHandle) ::SetEvent(Win(FHandle));
}

void TEvent::ResetEvent() {
  if (FHandle != kInvalidHandle) ::ResetEvent(Win(FHandle));
}

int TEvent::WaitForAny(std::initializer_list<const TEvent*> Events, uint32_t Timeout) {
  std::vector<HANDLE> handles;
  for (const TEvent* e : Events) {
    if (e->Handle() == kInvalidHandle) return -1;
    handles.push_back(Win(e->Handle()));
  }
  const DWORD got =
      WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE, Timeout);
  return got < WAIT_OBJECT_0 + handles.size() ? static_cast<int>(got - WAIT_OBJECT_0) : -1;
}

TSimpleEvent::TSimpleEvent() {
  const HANDLE h = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  FHandle = h ? reinterpret_cast<THandle>(h) : kInvalidHandle;
}

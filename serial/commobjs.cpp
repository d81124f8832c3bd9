/*
 * Keeps each event as an eventfd counter. SetEvent adds one, which makes the descriptor readable;
 * WaitFor polls for that without reading; ResetEvent reads the counter back to zero. Because a
 * wait leaves the counter alone, the event stays signalled for later waits until it is reset. The
 * destructor closes the descriptor.
 */
#include "serial/commobjs.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>

THandleObject::~THandleObject() {
  if (FHandle != INVALID_HANDLE_VALUE) close(FHandle);
}

namespace {
using Clock = std::chrono::steady_clock;

// Milliseconds left of a limited wait; poll takes an int.
int RemainingMs(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  if (left.count() <= 0) return 0;
  return left.count() > INT_MAX ? INT_MAX : static_cast<int>(left.count());
}
}  // namespace

TWaitOutcome TEvent::WaitFor(uint32_t Timeout) {
  if (FHandle == INVALID_HANDLE_VALUE) {
    FLastError = EBADF;
    return woFailed;
  }
  const bool endless = Timeout == INFINITE;
  // The deadline is fixed once, so a poll broken off by a signal goes on with the time left
  // instead of starting the full time again.
  const auto deadline = Clock::now() + std::chrono::milliseconds(Timeout);
  for (;;) {
    pollfd p{FHandle, POLLIN, 0};
    int n = poll(&p, 1, endless ? -1 : RemainingMs(deadline));
    if (n > 0) {
      if (p.revents & POLLIN) return woSignalled;
      FLastError = EBADF;
      return woFailed;
    }
    if (n == 0) {
      if (endless || RemainingMs(deadline) == 0) return woTimedOut;
      continue;  // a wait longer than poll can take at once
    }
    if (errno == EINTR) continue;
    FLastError = errno;
    return woFailed;
  }
}

void TEvent::SetEvent() {
  if (FHandle == INVALID_HANDLE_VALUE) return;
  eventfd_write(FHandle, 1);
}

void TEvent::ResetEvent() {
  if (FHandle == INVALID_HANDLE_VALUE) return;
  eventfd_t value;
  eventfd_read(FHandle, &value);  // non-blocking: nothing to drain is fine
}

TSimpleEvent::TSimpleEvent() {
  FHandle = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

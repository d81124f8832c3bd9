/*
 * Maps an event to an eventfd that is readable while the event is signalled. SetEvent raises the
 * counter, ResetEvent empties it, and both waits only poll, so neither uses up the signal and
 * several threads can see it. The two waits share one pattern: a fixed deadline, and another poll
 * after an interruption or a capped time.
 */
#include "serial/commobjs.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <vector>

// The event objects on Linux: an eventfd each, read and written without blocking.

THandleObject::~THandleObject() {
  if (FHandle != kInvalidHandle) close(static_cast<int>(FHandle));
}

namespace {
using Clock = std::chrono::steady_clock;

int Fd(THandle handle) {
  return static_cast<int>(handle);
}

// Milliseconds left of a limited wait; poll takes an int.
int RemainingMs(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  if (left.count() <= 0) return 0;
  // With a Timeout of 3000000000 the first poll gets 2147483647, and the loop then polls again for
  // the remaining 852516353 ms or so.
  return left.count() > INT_MAX ? INT_MAX : static_cast<int>(left.count());
}
}  // namespace

TWaitOutcome TEvent::WaitFor(uint32_t Timeout) {
  if (FHandle == kInvalidHandle) {
    FLastError = EBADF;
    return woFailed;
  }
  const bool endless = Timeout == kInfinite;
  const auto deadline = Clock::now() + std::chrono::milliseconds(Timeout);
  for (;;) {
    pollfd p{Fd(FHandle), POLLIN, 0};
    int n = poll(&p, 1, endless ? -1 : RemainingMs(deadline));
    if (n > 0) {
      if (p.revents & POLLIN) return woSignalled;
      // poll succeeded here, so errno says nothing; a closed descriptor, for one, is reported in
      // revents alone.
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
  if (FHandle == kInvalidHandle) return;
  eventfd_write(Fd(FHandle), 1);
}

void TEvent::ResetEvent() {
  if (FHandle == kInvalidHandle) return;
  eventfd_t value;
  eventfd_read(Fd(FHandle), &value);  // non-blocking: nothing to drain is fine
}

int TEvent::WaitForAny(std::initializer_list<const TEvent*> Events, uint32_t Timeout) {
  std::vector<pollfd> fds;
  // Entries keep the order of the list, so the index found below is the position to return; the
  // lowest wins if several are signalled.
  for (const TEvent* e : Events) fds.push_back({Fd(e->Handle()), POLLIN, 0});
  const bool endless = Timeout == kInfinite;
  const auto deadline = Clock::now() + std::chrono::milliseconds(Timeout);
  for (;;) {
    const int n = poll(fds.data(), fds.size(), endless ? -1 : RemainingMs(deadline));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    for (size_t i = 0; i < fds.size(); ++i)
      if (fds[i].revents & POLLIN) return static_cast<int>(i);
    if (n > 0) return -1;  // an invalid descriptor among them
    if (!endless && RemainingMs(deadline) == 0) return -1;
  }
}

TSimpleEvent::TSimpleEvent() {
  FHandle = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

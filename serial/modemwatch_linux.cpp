/*
 * Runs a blocking call in a loop on a helper thread and writes to the notify descriptor after each
 * return that is neither an interruption nor part of stopping. The destructor sets stop_ first,
 * then signals every 2 ms until the helper reports done_ under lock_, and only then joins.
 */
#include "serial/modemwatch_linux.h"

#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>

#include <cerrno>
#include <chrono>

namespace linuxcomm {

namespace {
constexpr int kWakeSignal = SIGURG;

void IgnoreSignal(int) {}

bool InstallHandler() {
  struct sigaction old {};
  if (sigaction(kWakeSignal, nullptr, &old) != 0) return false;
  const bool defaultAction =
      !(old.sa_flags & SA_SIGINFO) && (old.sa_handler == SIG_DFL || old.sa_handler == SIG_IGN);
  if (!defaultAction) return !(old.sa_flags & SA_RESTART);  // someone else's handler
  struct sigaction act {};
  act.sa_handler = IgnoreSignal;
  sigemptyset(&act.sa_mask);
  act.sa_flags = 0;  // no SA_RESTART: blocked calls return EINTR
  return sigaction(kWakeSignal, &act, nullptr) == 0;
}
}  // namespace

bool TBlockingWatcher::CanInterrupt() {
  static const bool installed = InstallHandler();
  return installed;
}

TBlockingWatcher::TBlockingWatcher(std::function<int()> call, int notifyFd)
    : call_(std::move(call)), notifyFd_(notifyFd) {
  // The handler is set up before the helper exists, so it is in place for the first signal the
  // destructor sends.
  CanInterrupt();
  thread_ = std::thread([this] { Run(); });
}

TBlockingWatcher::~TBlockingWatcher() {
  stop_ = true;
  std::unique_lock<std::mutex> lock(lock_);
  // Holding the lock from this check to the signal keeps the helper from finishing Run in between.
  while (!done_) {
    pthread_kill(thread_.native_handle(), kWakeSignal);
    left_.wait_for(lock, std::chrono::milliseconds(2));
  }
  lock.unlock();
  thread_.join();
}

void TBlockingWatcher::Run() {
  while (!stop_) {
    int error = call_();
    if (stop_) break;
    if (error == EINTR) continue;
    eventfd_write(notifyFd_, 1);
    if (error != 0) break;
  }
  std::lock_guard<std::mutex> lock(lock_);
  done_ = true;
  left_.notify_all();
}

}  // namespace linuxcomm

// A helper thread for a device call that blocks without a way to wake it, such as
// TIOCMIWAIT (wait for a modem-line change): the call runs over and over on its own
// thread and each return is announced on an eventfd that the event thread watches. To
// end it, the helper is sent SIGURG (whose default action is to ignore it; here a handler
// that does nothing is installed without SA_RESTART), which breaks the call off with
// EINTR. The signal is repeated until the helper has left, so a signal that arrives just
// before the call starts is not lost.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace linuxcomm {

class TBlockingWatcher {
 public:
  // `call` returns 0 or the system's error code; EINTR means it was broken off. After any
  // other error the helper announces it once and ends.
  TBlockingWatcher(std::function<int()> call, int notifyFd);
  ~TBlockingWatcher();  // breaks the call off and waits for the helper
  TBlockingWatcher(const TBlockingWatcher&) = delete;
  TBlockingWatcher& operator=(const TBlockingWatcher&) = delete;

  // True when blocked calls can be broken off (the signal handler is ours or does not
  // restart calls).
  static bool CanInterrupt();

 private:
  void Run();
  std::function<int()> call_;
  int notifyFd_;
  std::atomic<bool> stop_{false};
  std::mutex lock_;
  std::condition_variable left_;
  bool done_ = false;
  std::thread thread_;
};

}  // namespace linuxcomm

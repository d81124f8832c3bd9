// The blocking hand-over from the serial event thread to the main thread: the event
// thread gives a call to the main thread and waits until it has run, so handlers run
// on the main thread only and never overlap. The program installs the Qt version
// (serial/qthandover.h); programs with a loop of their own, tests and the benchmark use
// TQueuedHandOver.
#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

class THandOver {
 public:
  virtual ~THandOver() = default;
  // Runs `call` on the main thread and returns once it has returned; called on the main
  // thread itself, runs it at once. `call` never throws. When the hand-over is being
  // destroyed, a pending call may be dropped without running.
  virtual void Synchronize(const std::function<void()>& call) = 0;
  // Runs on the main thread with an error that a handler did not catch. The default
  // shows its message in a box (plat::ShowMessage) and the program goes on.
  virtual void HandlerError(std::exception_ptr error);
};

// The message of an exception, for showing it; "Unknown error" for one that is not
// derived from std::exception.
std::string ExceptionMessage(std::exception_ptr error);

// Runs the call at once on the calling thread. This is what runs while no hand-over is
// installed; it suits programs that have no main loop (handlers then run on the event
// thread).
class TDirectHandOver : public THandOver {
 public:
  void Synchronize(const std::function<void()>& call) override { call(); }
};

// The hand-over installed for components opened from now on. Null installs the direct
// one. The installed object must outlive the event threads that use it.
THandOver& CurrentHandOver();
void SetHandOver(THandOver* handOver);

// Calls are queued for the thread that created this object (the "main" thread), which
// runs them when it calls ProcessMessages or WaitForMessage.
class TQueuedHandOver : public THandOver {
 public:
  TQueuedHandOver();
  ~TQueuedHandOver() override;  // lets every waiting thread go without running its call
  void Synchronize(const std::function<void()>& call) override;
  // On the main thread: runs the calls queued so far; returns how many.
  int ProcessMessages();
  // On the main thread: waits up to `timeoutMs` for a call, then runs what is queued.
  // Returns how many ran.
  int WaitForMessage(int timeoutMs);

 private:
  struct TPending {
    const std::function<void()>* call;
    bool done = false;
  };
  std::mutex FLock;
  std::condition_variable FChanged;
  std::deque<TPending*> FQueue;
  std::thread::id FMainThread;
  int FWaiting = 0;  // threads inside Synchronize
  bool FClosing = false;
};

/*
 * Carries calls from other threads to the thread that created the queue. Synchronize queues a
 * record from its own stack and sleeps until it is marked done; ProcessMessages takes the records
 * in order, runs each call and marks it. One mutex guards the queue, the flags and the waiter
 * count, and one condition variable serves both sides.
 */
#include "serial/handover.h"

#include <chrono>

#include "platform/dialogs.h"

void THandOver::HandlerError(std::exception_ptr error) {
  plat::ShowMessage(ExceptionMessage(error));
}

std::string ExceptionMessage(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Unknown error";
  }
}

namespace {
TDirectHandOver gDirect;
THandOver* gInstalled = &gDirect;
}  // namespace

THandOver& CurrentHandOver() {
  return *gInstalled;
}
void SetHandOver(THandOver* handOver) {
  gInstalled = handOver ? handOver : &gDirect;
}

TQueuedHandOver::TQueuedHandOver() : FMainThread(std::this_thread::get_id()) {}

TQueuedHandOver::~TQueuedHandOver() {
  std::unique_lock<std::mutex> lock(FLock);
  FClosing = true;
  for (TPending* p : FQueue) p->done = true;
  FQueue.clear();
  FChanged.notify_all();
  // Released threads still use FLock and FChanged on their way out, so the members must live until
  // the last has counted itself off.
  FChanged.wait(lock, [this] { return FWaiting == 0; });
}

void TQueuedHandOver::Synchronize(const std::function<void()>& call) {
  if (std::this_thread::get_id() == FMainThread) {
    call();
    return;
  }
  std::unique_lock<std::mutex> lock(FLock);
  if (FClosing) return;
  TPending pending{&call};
  FQueue.push_back(&pending);
  ++FWaiting;
  FChanged.notify_all();
  FChanged.wait(lock, [&pending] { return pending.done; });
  --FWaiting;
  FChanged.notify_all();
}

int TQueuedHandOver::ProcessMessages() {
  int ran = 0;
  std::unique_lock<std::mutex> lock(FLock);
  while (!FQueue.empty()) {
    TPending* p = FQueue.front();
    FQueue.pop_front();
    // Unlocked during the call, so that other threads can queue theirs meanwhile. The record stays
    // valid because its owner sleeps until done is set.
    lock.unlock();
    (*p->call)();  // never throws
    lock.lock();
    p->done = true;
    FChanged.notify_all();
    ++ran;
  }
  return ran;
}

int TQueuedHandOver::WaitForMessage(int timeoutMs) {
  {
    std::unique_lock<std::mutex> lock(FLock);
    FChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                      [this] { return !FQueue.empty(); });
  }
  return ProcessMessages();
}

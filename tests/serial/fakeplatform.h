// A scripted device for the component tests: it answers with the values a test sets,
// records what the component asked of it, and lets the test decide which events the
// event thread sees.
#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "serial/commint.h"
#include "serial/commplatform.h"
#include "serial/handover.h"

class TFakePlatform : public TCommPlatform {
 public:
  static constexpr THandle kHandle = 1234;

  // Answers.
  int openError = 0;
  bool charDevice = true;
  TDCB driverState;  // what GetCommState reports
  int getStateError = 0;
  int setStateError = 0;
  int timeoutsError = 0;
  int setupError = 0;
  int readError = 0;
  TCommStatus status;

  // Records.
  std::vector<TDCB> statesSet;
  std::vector<uint32_t> masks;  // one per waiter created
  TCommTimeouts timeouts;
  int32_t inQueue = -1, outQueue = -1;
  int closes = 0;
  int statusQueries = 0;

  // Events for the event thread: a mask, or a loss with its code.
  void Inject(uint32_t events) { Push({events, 0}); }
  void InjectLoss(int code) { Push({0, code}); }

  int OpenDevice(const std::string&, THandle& handle) override {
    if (openError) return openError;
    handle = kHandle;
    return 0;
  }
  bool IsCharDevice(THandle) override { return charDevice; }
  void CloseDevice(THandle) override { ++closes; }
  int SetupComm(THandle, int32_t in, int32_t out) override {
    inQueue = in;
    outQueue = out;
    return setupError;
  }
  int GetCommState(THandle, TDCB& dcb) override {
    if (getStateError) return getStateError;
    dcb = driverState;
    return 0;
  }
  int SetCommState(THandle, const TDCB& dcb) override {
    statesSet.push_back(dcb);
    return setStateError;
  }
  int SetCommTimeouts(THandle, const TCommTimeouts& t) override {
    timeouts = t;
    return timeoutsError;
  }
  int ReadFile(THandle, void*, int32_t, int& error) override {
    error = readError;
    return readError ? -1 : 0;
  }
  int ClearCommError(THandle, TCommStatus& s) override {
    ++statusQueries;
    s = status;
    return 0;
  }
  std::unique_ptr<TCommEventWaiter> CreateEventWaiter(THandle, uint32_t mask,
                                                      const TEvent& stop) override {
    masks.push_back(mask);
    channel_ = std::make_shared<TChannel>();  // events injected from now on are for this one
    return std::make_unique<TWaiter>(channel_, stop);
  }

 private:
  struct TScripted {
    uint32_t events;
    int lossCode;
  };
  struct TChannel {
    std::mutex lock;
    std::deque<TScripted> queue;
    TSimpleEvent wake;
  };
  class TWaiter : public TCommEventWaiter {
   public:
    TWaiter(std::shared_ptr<TChannel> channel, const TEvent& stop)
        : channel_(std::move(channel)), stop_(stop) {}
    TResult Wait(uint32_t& events, int& error) override {
      for (;;) {
        {
          std::lock_guard<std::mutex> lock(channel_->lock);
          channel_->wake.ResetEvent();
          if (!channel_->queue.empty()) {
            TScripted next = channel_->queue.front();
            channel_->queue.pop_front();
            events = next.events;
            error = next.lossCode;
            return next.lossCode ? TResult::Lost : TResult::Events;
          }
        }
        if (TEvent::WaitForAny({&stop_, &channel_->wake}, kInfinite) == 0) return TResult::Stopped;
      }
    }

   private:
    std::shared_ptr<TChannel> channel_;
    const TEvent& stop_;
  };

  void Push(TScripted s) {
    std::lock_guard<std::mutex> lock(channel_->lock);
    channel_->queue.push_back(s);
    channel_->wake.SetEvent();
  }
  std::shared_ptr<TChannel> channel_ = std::make_shared<TChannel>();
};

// A hand-over for the test's own thread that also keeps the errors handed to it.
class TRecordingHandOver : public TQueuedHandOver {
 public:
  // Lets the thread end, running what it still hands over (a thread that is blocked in
  // a hand-over ends once the call has run).
  bool EndThread(const std::shared_ptr<TCommEventThread>& thread) {
    for (int round = 0; round < 500; ++round) {
      ProcessMessages();
      if (thread->WaitForEnd(10)) return true;
    }
    return false;
  }
  void HandlerError(std::exception_ptr error) override {
    errors.push_back(ExceptionMessage(error));
  }
  std::vector<std::string> errors;
};

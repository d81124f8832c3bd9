// The event thread and the dispatch: device notifications reach the handlers on the
// test's thread (acting as the main thread) in the fixed order with their arguments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "serial/commint.h"
#include "tests/serial/fakeplatform.h"

namespace {

// Drives TComm through TFakePlatform and checks which handlers run, in what order and with what
// arguments. A test sets the fake's answers and the handlers, opens the port, then injects event
// masks. The event thread takes a mask from the fake's queue and passes a call to the hand-over,
// which runs it while the test sits in WaitForMessage or ProcessMessages. Injecting has to follow
// Open, because creating the waiter replaces the queue and would lose anything put in earlier. The
// later tests cover closing at awkward moments, exceptions from handlers and a lost device.
constexpr int kPatience = 5000;  // ms; only reached when something is broken

class DispatchTest : public ::testing::Test {
 protected:
  // The members are complete before this body runs, so the registered pointer refers to a finished
  // object.
  DispatchTest() { SetHandOver(&handOver); }
  ~DispatchTest() override {
    // Copied before Close, so the thread can still be waited for whatever Close does with the
    // component's own reference.
    std::shared_ptr<TCommEventThread> thread = comm.EventThread();
    comm.Close();
    if (thread) {
      // Close alone may leave the thread blocked in a hand-over. EndThread runs pending calls
      // between waits of 10 ms, at most 500 rounds, so a stuck thread fails the test instead of
      // hanging it.
      EXPECT_TRUE(handOver.EndThread(thread));
    }
    // Comes last because EndThread still needs the hand-over, and handOver is destroyed right
    // after this body.
    SetHandOver(nullptr);
  }

  // Assigns the handlers whose bit is in `assigned`; each records its call.
  void AssignHandlers(uint32_t assigned) {
    // Both lambdas hold `name` by value; it points to a string literal, so the handler may outlive
    // this call.
    auto plain = [this](const char* name) {
      return [this, name](TObject* sender) { Record(sender, name); };
    };
    if (assigned & ev::kBreak) comm.OnBreak = plain("Break");
    if (assigned & ev::kCts) comm.OnCts = plain("Cts");
    if (assigned & ev::kDsr) comm.OnDsr = plain("Dsr");
    if (assigned & ev::kErr)
      comm.OnError = [this](TObject* s, int errors) {
        Record(s, "Error " + std::to_string(errors));
      };
    if (assigned & ev::kRing) comm.OnRing = plain("Ring");
    if (assigned & ev::kRlsd) comm.OnRlsd = plain("Rlsd");
    if (assigned & ev::kRxChar)
      comm.OnRxChar = [this](TObject* s, int count) {
        Record(s, "RxChar " + std::to_string(count));
      };
    if (assigned & ev::kRxFlag) comm.OnRxFlag = plain("RxFlag");
    if (assigned & ev::kTxEmpty) comm.OnTxEmpty = plain("TxEmpty");
  }
  void Record(TObject* sender, const std::string& what) {
    EXPECT_EQ(static_cast<TObject*>(&comm), sender);
    calls.push_back(what);
  }
  // Lets the event thread deliver exactly one notification.
  void Deliver(uint32_t events) {
    // Needs an open port: the fake's queue is replaced when Open creates a waiter.
    fake.Inject(events);
    // A failed ASSERT leaves only Deliver, not the calling test, so the checks after it still run.
    ASSERT_EQ(1, handOver.WaitForMessage(kPatience));
  }

  TFakePlatform fake;
  TRecordingHandOver handOver;
  // Declared after `fake`, which it is built from, and therefore destroyed before it.
  TComm comm{nullptr, fake};
  // Destroyed before `comm`, whose handlers append to it, so the fixture's destructor has to end
  // the thread in its body.
  std::vector<std::string> calls;
};

// `events` is the injected mask, `inQueue` and `errors` are what the status query answers,
// `assigned` selects the handlers, and `expected` is the text Record collects.
struct DispatchCase {
  const char* name;
  uint32_t events;
  uint32_t inQueue;
  uint32_t errors;
  uint32_t assigned;
  std::vector<std::string> expected;
};

class DispatchOrderTest : public DispatchTest,
                          public ::testing::WithParamInterface<DispatchCase> {};

TEST_P(DispatchOrderTest, CallsTheAssignedHandlersOfTheBitsInOrderAfterOneStatusQuery) {
  const DispatchCase& c = GetParam();
  // The status takes the error mask first and the byte count second, the reverse of the order in
  // DispatchCase.
  fake.status = {c.errors, c.inQueue};
  AssignHandlers(c.assigned);
  comm.Open();
  Deliver(c.events);
  EXPECT_EQ(c.expected, calls);
  // One query has to serve both OnError and OnRxChar; a second one could return different values
  // on a real device.
  EXPECT_EQ(1, fake.statusQueries);
}

// The order does not follow the bit values: 0x0081 is kErr (0x0080) with kRxChar (0x0001), yet the
// error is reported first. A set kRxChar bit with an empty queue calls nothing, and the status is
// queried even when no handler is assigned.
INSTANTIATE_TEST_SUITE_P(
    Table, DispatchOrderTest,
    ::testing::Values(
        DispatchCase{"RxCharWithEmptyQueue", 0x0001, 0, 0, 0x01FF, {}},
        DispatchCase{"ErrorThenRxChar", 0x0081, 3, 0x0004, 0x01FF, {"Error 4", "RxChar 3"}},
        DispatchCase{"BreakThenTxEmpty", 0x0044, 0, 0, 0x01FF, {"Break", "TxEmpty"}},
        DispatchCase{
            "AllNine",
            0x01FF,
            2,
            0x0010,
            0x01FF,
            {"Break", "Cts", "Dsr", "Error 16", "Ring", "Rlsd", "RxChar 2", "RxFlag", "TxEmpty"}},
        DispatchCase{
            "UnassignedAreSkipped", 0x01FF, 7, 0, ev::kRing | ev::kRxChar, {"Ring", "RxChar 7"}},
        DispatchCase{"AllUnassignedStillQueriesStatus", 0x01FF, 5, 1, 0, {}},
        DispatchCase{"AssignedButBitNotSet", ev::kCts, 5, 1, 0x01FF, {"Cts"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct MaskCase {
  TCommEventTypes events;
  uint32_t mask;
};

class MonitorMaskTest : public DispatchTest, public ::testing::WithParamInterface<MaskCase> {};

TEST_P(MonitorMaskTest, OpenWatchesTheDeviceBitsOfMonitorEvents) {
  comm.SetMonitorEvents(GetParam().events);
  comm.Open();
  // The fake records a mask per waiter, so this also shows that one Open creates one waiter;
  // stopping here protects the index below.
  ASSERT_EQ(1u, fake.masks.size());
  EXPECT_EQ(GetParam().mask, fake.masks[0]);
}

// The full set fills bits 0 to 8, one for each of the nine events, which gives 0x01FF.
INSTANTIATE_TEST_SUITE_P(Table, MonitorMaskTest,
                         ::testing::Values(MaskCase{{evRxChar}, 0x0001},
                                           MaskCase{{evBreak}, 0x0040},
                                           MaskCase{kAllCommEvents, 0x01FF}));

TEST_F(DispatchTest, CloseWhileTheThreadWaitsEndsItWithoutANotification) {
  AssignHandlers(0x01FF);
  comm.Open();
  auto thread = comm.EventThread();
  comm.Close();
  EXPECT_FALSE(comm.Enabled());
  // The fake's queue is empty, so its waiter can leave only through the stop event.
  EXPECT_TRUE(thread->WaitForEnd(kPatience));
  // Checked after the thread has ended, when it can queue nothing more, so the zero is final.
  EXPECT_EQ(0, handOver.ProcessMessages());
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(1, fake.closes);
}

// A hand-over that tells when the event thread has started handing over.
class GatedHandOver : public TRecordingHandOver {
 public:
  // The signal must precede the base call, which holds the event thread until the call has run;
  // signalled afterwards, the test could not close the port in between.
  void Synchronize(const std::function<void()>& call) override {
    arrived.SetEvent();
    TRecordingHandOver::Synchronize(call);
  }
  TSimpleEvent arrived;
};

TEST(DispatchAfterClose, ANotificationOnItsWayWhenThePortClosesRunsNoHandler) {
  TFakePlatform fake;
  GatedHandOver handOver;
  SetHandOver(&handOver);
  TComm comm(nullptr, fake);
  int calls = 0;
  comm.OnRxChar = [&](TObject*, int) { ++calls; };
  fake.status.InQueue = 4;
  comm.Open();
  fake.Inject(ev::kRxChar);
  // Waits for the gate and not for a message, so the notification is under way but has not run
  // when Close is called.
  ASSERT_EQ(woSignalled, handOver.arrived.WaitFor(kPatience));
  auto thread = comm.EventThread();
  comm.Close();
  // The result is left unchecked: the test demands that no handler runs, not that the queued call
  // disappears.
  handOver.WaitForMessage(kPatience);
  EXPECT_EQ(0, calls);
  // Shows that the dispatch notices the closed port before it asks for the status.
  EXPECT_EQ(0, fake.statusQueries);
  EXPECT_TRUE(thread->WaitForEnd(kPatience));
  SetHandOver(nullptr);
}

TEST_F(DispatchTest, CloseInsideAHandlerDropsTheRestAndEndsTheThread) {
  fake.status = {0x0002, 3};
  AssignHandlers(0x01FF);
  // Replaces the recorder set by AssignHandlers. Error comes before RxChar and TxEmpty in the
  // dispatch, so both are still due when this handler closes the port.
  comm.OnError = [this](TObject*, int) {
    calls.push_back("Error");
    comm.Close();
  };
  comm.Open();
  auto thread = comm.EventThread();
  Deliver(ev::kErr | ev::kRxChar | ev::kTxEmpty);
  EXPECT_EQ(std::vector<std::string>{"Error"}, calls);
  EXPECT_TRUE(thread->WaitForEnd(kPatience));
}

TEST_F(DispatchTest, HandlerErrorGoesToOnHandlerErrorAndReceptionGoesOn) {
  fake.status.InQueue = 1;
  std::vector<std::string> reported;
  comm.OnRxChar = [](TObject*, int) {
    throw plat::EConvertError("'x' ist kein gültiger Integerwert");
  };
  comm.OnHandlerError = [&](TObject* sender, std::exception_ptr e) {
    EXPECT_EQ(static_cast<TObject*>(&comm), sender);
    reported.push_back(ExceptionMessage(e));
  };
  comm.Open();
  Deliver(ev::kRxChar);
  Deliver(ev::kRxChar);
  // One entry per Deliver: the first exception neither ended the thread nor blocked the second
  // notification.
  EXPECT_EQ(std::vector<std::string>(2, "'x' ist kein gültiger Integerwert"), reported);
  // With the hook assigned, the hand-over's own HandlerError must not see the exception as well.
  EXPECT_TRUE(handOver.errors.empty());
}

TEST_F(DispatchTest, HandlerErrorWithoutAHookGoesToTheHandOver) {
  fake.status.InQueue = 1;
  // Makes the fake's ReadFile return -1 with code 9, so the exception comes from the component's
  // Read inside the handler.
  fake.readError = 9;
  comm.OnRxChar = [this](TObject*, int count) {
    char buffer[8];
    comm.Read(buffer, count);
  };
  comm.Open();
  Deliver(ev::kRxChar);
  Deliver(ev::kRxChar);
  EXPECT_EQ(std::vector<std::string>(2, "Read error (Error: 9) "), handOver.errors);
}

TEST_F(DispatchTest, LostDeviceIsReportedOnceAndTheThreadEnds) {
  std::vector<std::string> lost;
  AssignHandlers(0x01FF);
  comm.OnDeviceLost = [&](TObject* sender, const ECommError& reason) {
    EXPECT_EQ(static_cast<TObject*>(&comm), sender);
    EXPECT_EQ(5, reason.ErrorCode);
    lost.push_back(reason.what());
  };
  comm.Open();
  auto thread = comm.EventThread();
  // Both entries are queued in order; the waiter returns Lost for the first and leaves the second
  // where it is.
  fake.InjectLoss(5);
  fake.Inject(ev::kRxChar);  // never delivered: the thread has stopped watching
  ASSERT_EQ(1, handOver.WaitForMessage(kPatience));
  EXPECT_TRUE(thread->WaitForEnd(kPatience));
  EXPECT_EQ(0, handOver.ProcessMessages());
  EXPECT_EQ(std::vector<std::string>{"Error accessing specified device (Error: 5) "}, lost);
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(comm.Enabled());  // until the window closes it
  comm.Close();
  comm.Open();  // a new Open watches again
  // Only Break arrives: the new waiter has a queue of its own, so the kRxChar left over from
  // before the loss does not reappear.
  Deliver(ev::kBreak);
  EXPECT_EQ(std::vector<std::string>{"Break"}, calls);
}

TEST_F(DispatchTest, LostDeviceWithoutAHookIsShownAsAnError) {
  comm.Open();
  fake.InjectLoss(5);
  ASSERT_EQ(1, handOver.WaitForMessage(kPatience));
  // With no OnDeviceLost the same ECommError ends up in HandlerError, which keeps its text.
  EXPECT_EQ(std::vector<std::string>{"Error accessing specified device (Error: 5) "},
            handOver.errors);
}

}  // namespace

// The event and the lock the component is built on.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "serial/commobjs.h"

namespace {

TEST(SimpleEvent, IsManualResetAndStartsUnsignalled) {
  TSimpleEvent event;
  EXPECT_EQ(woTimedOut, event.WaitFor(0));
  event.SetEvent();
  EXPECT_EQ(woSignalled, event.WaitFor(0));
  EXPECT_EQ(woSignalled, event.WaitFor(kInfinite));  // a wait does not reset it
  event.ResetEvent();
  EXPECT_EQ(woTimedOut, event.WaitFor(10));
  event.ResetEvent();  // resetting a reset event is harmless
  EXPECT_EQ(woTimedOut, event.WaitFor(0));
}

TEST(SimpleEvent, EndlessWaitEndsWhenAnotherThreadSetsIt) {
  TSimpleEvent event;
  // The async policy forces a real second thread. The test passes whether the wait starts before
  // or after SetEvent, because the event stays signalled.
  auto waiter = std::async(std::launch::async, [&] { return event.WaitFor(kInfinite); });
  event.SetEvent();
  EXPECT_EQ(woSignalled, waiter.get());
}

// The result is the position in the list passed in, or -1 when the time runs out.
TEST(Event, WaitForAnyTellsWhichIsSignalled) {
  TSimpleEvent first, second;
  EXPECT_EQ(-1, TEvent::WaitForAny({&first, &second}, 10));
  second.SetEvent();
  EXPECT_EQ(1, TEvent::WaitForAny({&first, &second}, kInfinite));
  first.SetEvent();
  EXPECT_EQ(0, TEvent::WaitForAny({&first, &second}, 0));  // the first of those signalled
  // Here `first` is still signalled but stands second in the list, so the endless wait returns 1
  // at once.
  auto waiter = std::async(std::launch::async, [&] {
    TSimpleEvent third;
    return TEvent::WaitForAny({&third, &first}, kInfinite);
  });
  EXPECT_EQ(1, waiter.get());
}

TEST(CriticalSection, MayBeEnteredAgainByItsHolderAndExcludesOthers) {
  TCriticalSection section;
  section.Enter();
  section.Enter();
  auto other = std::async(std::launch::async, [&] {
    section.Acquire();
    section.Release();
    return true;
  });
  // The timeout shows the other thread still blocked. The holder entered twice, so it must leave
  // twice before Acquire can succeed and get() can return.
  EXPECT_EQ(std::future_status::timeout, other.wait_for(std::chrono::milliseconds(50)));
  section.Leave();
  section.Leave();
  EXPECT_TRUE(other.get());
}

}  // namespace

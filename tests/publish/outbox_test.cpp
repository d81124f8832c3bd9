/*
 * Checks a queue that takes values, states and messages through its Put calls and hands them out
 * through Take, with a bound on the values it keeps. The tests fill a box and compare what comes
 * out, often through Drain, which empties it. Two of them add a second thread to see what ends a
 * Wait.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "publish/outbox.h"

namespace {

using namespace std::chrono_literals;

// The entries in the order they are taken: values as their text, states as "=word".
std::vector<std::string> Drain(Outbox& box) {
  std::vector<std::string> out;
  // Take returns nothing on an empty box instead of waiting, which ends the loop. A status prints
  // as its number: 0 stopped, 1 recording, 2 waiting for the device.
  while (auto e = box.Take())
    out.push_back(e->isStatus           ? "=" + std::to_string(static_cast<int>(e->status))
                  : e->subtopic.empty() ? e->value
                                        : e->subtopic + ":" + e->value);
  return out;
}

TEST(Outbox, KeepsTheNewestValuesAndCountsTheRest) {
  Outbox box(3);
  for (const char* v : {"1", "2", "3", "4", "5"}) box.PutValue(0, v, 50);
  EXPECT_EQ(box.Dropped(), 2u);
  EXPECT_EQ(Drain(box), (std::vector<std::string>{"3", "4", "5"}));
  box.PutValue(0, "6", 50);
  EXPECT_EQ(Drain(box), (std::vector<std::string>{"6"}));
  EXPECT_EQ(box.Dropped(), 2u);
}

TEST(Outbox, StatesKeepTheirPlaceAndAreNeverDropped) {
  // The bound counts values alone: two states and two values fit in a box of 2.
  Outbox box(2);
  box.PutStatus(RecordingStatus::Recording);
  box.PutValue(0, "1", 50);
  box.PutValue(0, "2", 50);
  box.PutStatus(RecordingStatus::Stopped);
  box.PutValue(0, "3", 50);  // drops "1", not the states before it
  EXPECT_EQ(box.Dropped(), 1u);
  EXPECT_EQ(Drain(box), (std::vector<std::string>{"=1", "2", "=0", "3"}));
}

TEST(Outbox, StatesInARowCollapseToTheLatest) {
  Outbox box(4);
  box.PutValue(0, "1", 50);
  // States collapse just with their neighbours; the value before them keeps its place.
  box.PutStatus(RecordingStatus::Stopped);
  box.PutStatus(RecordingStatus::Recording);
  box.PutStatus(RecordingStatus::WaitingForDevice);
  EXPECT_EQ(Drain(box), (std::vector<std::string>{"1", "=2"}));
}

TEST(Outbox, AStateCarriesWhyTheRecordingEndedAndCollapsesWithIt) {
  Outbox box(4);
  box.PutStatus(RecordingStatus::Stopped, "the other end closed");
  EXPECT_EQ(box.Take()->why, "the other end closed");
  box.PutStatus(RecordingStatus::Stopped, "the other end closed");
  box.PutStatus(RecordingStatus::Recording);
  auto e = box.Take();
  EXPECT_EQ(e->status, RecordingStatus::Recording);
  EXPECT_EQ(e->why, "") << "the reason went with its state";
}

TEST(Outbox, ValueCarriesItsMomentAndFrequency) {
  Outbox box(1);
  box.PutValue(45366.5, "20005", 49.9875);
  auto e = box.Take();
  ASSERT_TRUE(e);
  EXPECT_FALSE(e->isStatus);
  EXPECT_EQ(e->when, 45366.5);
  EXPECT_EQ(e->frequency, 49.9875);
}

TEST(Outbox, WaitingForEntriesWakesOnAPut) {
  Outbox box(4);
  std::thread putter([&] {
    std::this_thread::sleep_for(20ms);
    box.PutValue(0, "1", 50);
  });
  auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(box.Wait(start + 60s, true));
  // Wait gives true at its time limit as well, so the elapsed time is what proves that the put
  // woke it.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 50s);
  EXPECT_EQ(box.Size(), 1u);
  putter.join();
}

TEST(Outbox, CloseEndsTheWaitAndLeavesEntriesToTake) {
  Outbox box(4);
  box.PutValue(0, "1", 50);
  std::thread closer([&] { box.Close(); });
  // With false as the second argument the queued "1" does not end the wait; the false returned
  // means closed, whether Close ran before or during the wait.
  EXPECT_FALSE(box.Wait(std::chrono::steady_clock::now() + 60s, false));
  closer.join();
  EXPECT_TRUE(box.Closed());
  EXPECT_EQ(Drain(box), (std::vector<std::string>{"1"}));
}

TEST(Outbox, WaitWithoutEntriesEndsAtItsTime) {
  Outbox box(4);
  EXPECT_TRUE(box.Wait(std::chrono::steady_clock::now() + 5ms, true));
  EXPECT_EQ(box.Size(), 0u);
}

// The grid analysis's messages: never dropped for values; a retained grid time replaces
// the one still queued; events beyond the bound go oldest first.
TEST(Outbox, AnalysisMessages) {
  Outbox box(2);
  box.PutMessage("gridtime", "g1", true);
  box.PutMessage("event", "e1", false);
  box.PutValue(0, "1", 50);
  box.PutValue(0, "2", 50);
  // g2 takes g1 out and joins the end of the queue, behind "2", instead of taking over the old
  // place.
  box.PutMessage("gridtime", "g2", true);
  box.PutValue(0, "3", 50);  // drops "1", no message
  EXPECT_EQ(box.Dropped(), 1u);
  EXPECT_EQ(Drain(box), (std::vector<std::string>{"event:e1", "2", "gridtime:g2", "3"}));
  // Two more than fit, so events 0 and 1 go and 2 is the oldest left. Lost messages do not show in
  // Dropped, which counts values.
  for (size_t i = 0; i < Outbox::kMaxMessages + 2; ++i)
    box.PutMessage("event", std::to_string(i), false);
  std::vector<std::string> events = Drain(box);
  ASSERT_EQ(events.size(), Outbox::kMaxMessages);
  EXPECT_EQ(events.front(), "event:2");
  EXPECT_EQ(box.Dropped(), 1u);
}

}  // namespace

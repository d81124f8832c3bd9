// The hand-over to the Qt main thread.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "serial/qthandover.h"

namespace {

// Runs the main thread's event loop until `done` holds.
void ProcessUntil(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < 5000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

TEST(QtHandOver, RunsTheCallOnTheMainThreadAndBlocksTheCallerUntilItHasRun) {
  TQtHandOver handOver;
  std::thread::id ranOn;
  std::atomic<bool> returned{false};
  bool ranBeforeReturn = false;
  std::thread worker([&] {
    handOver.Synchronize([&] {
      ranOn = std::this_thread::get_id();
      ranBeforeReturn = !returned;
    });
    returned = true;
  });
  ProcessUntil([&] { return returned.load(); });
  worker.join();
  EXPECT_EQ(std::this_thread::get_id(), ranOn);
  EXPECT_TRUE(ranBeforeReturn);
}

TEST(QtHandOver, OnTheMainThreadRunsAtOnce) {
  TQtHandOver handOver;
  bool ran = false;
  handOver.Synchronize([&] { ran = true; });
  EXPECT_TRUE(ran);
}

TEST(QtHandOver, DestroyingItReleasesAWaitingThreadWithoutRunningItsCall) {
  std::atomic<bool> ran{false}, returned{false}, entered{false};
  auto handOver = std::make_unique<TQtHandOver>();
  TQtHandOver* target = handOver.get();
  std::thread worker([&, target] {
    entered = true;
    target->Synchronize([&] { ran = true; });
    returned = true;
  });
  while (!entered) std::this_thread::yield();
  // Give the call time to be queued (it holds either way: a call not yet queued is
  // refused once the hand-over is closing).
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  handOver.reset();  // no events processed meanwhile
  worker.join();
  EXPECT_TRUE(returned);
  EXPECT_FALSE(ran);
}

}  // namespace

// Qt passes the queued call from thread to thread inside its own library, which the race
// checker cannot see into; it would report the call object's memory as raced.
extern "C" const char* __tsan_default_suppressions() {
  return "race:invokeMethod\n"
         "race:QCoreApplicationPrivate::sendPostedEvents\n"
         "race:QCoreApplication::removePostedEvents\n";
}

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

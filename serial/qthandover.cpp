#include "serial/qthandover.h"

#include <QCoreApplication>
#include <QThread>

#include <chrono>

TQtHandOver::TQtHandOver(QObject* parent) : QObject(parent) {}

TQtHandOver::~TQtHandOver() {
  std::unique_lock<std::mutex> lock(lock_);
  closing_ = true;
  while (waiting_ > 0) {
    // Dropping a queued blocking call releases the thread that waits for it. A call
    // about to be queued is caught in the next round.
    lock.unlock();
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    lock.lock();
    left_.wait_for(lock, std::chrono::milliseconds(1));
  }
}

void TQtHandOver::Synchronize(const std::function<void()>& call) {
  if (QThread::currentThread() == thread()) {
    call();  // a blocking queued call to our own thread would never return
    return;
  }
  {
    std::lock_guard<std::mutex> lock(lock_);
    if (closing_) return;
    ++waiting_;
  }
  // Taking the lock on both sides makes the order of the two threads' memory effects
  // explicit; Qt's own queue does so too, but out of sight of race checkers.
  QMetaObject::invokeMethod(
      this,
      [this, &call] {
        { std::lock_guard<std::mutex> before(lock_); }
        call();
        { std::lock_guard<std::mutex> after(lock_); }
      },
      Qt::BlockingQueuedConnection);
  std::lock_guard<std::mutex> lock(lock_);
  --waiting_;
  left_.notify_all();
}

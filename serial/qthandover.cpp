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
  QMetaObject::invokeMethod(
      this, [&call] { call(); }, Qt::BlockingQueuedConnection);
  std::lock_guard<std::mutex> lock(lock_);
  --waiting_;
  left_.notify_all();
}

// The hand-over to the Qt main thread: the event thread's call is queued to an object
// living in the main thread and the event thread blocks until it has run there
// (Qt::BlockingQueuedConnection). Create one on the main thread at program start, install
// it with SetHandOver and keep it until the serial port is closed for good.
#pragma once

#include <QObject>

#include <condition_variable>
#include <mutex>

#include "serial/handover.h"

class TQtHandOver : public QObject, public THandOver {
 public:
  explicit TQtHandOver(QObject* parent = nullptr);
  // Lets every event thread that is waiting go (without running its call) before the
  // object goes away.
  ~TQtHandOver() override;
  void Synchronize(const std::function<void()>& call) override;

 private:
  std::mutex lock_;
  std::condition_variable left_;
  int waiting_ = 0;
  bool closing_ = false;
};

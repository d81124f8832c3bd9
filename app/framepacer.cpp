#include "app/framepacer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>

FramePacer::FramePacer(QWidget* window) : QObject(window), window_(window) {
  due_.setSingleShot(true);
  due_.setTimerType(Qt::PreciseTimer);
  connect(&due_, &QTimer::timeout, this, &FramePacer::PaintNow);
  window->installEventFilter(this);
}

// A window paints what its controls marked as changed when it gets an update request;
// one that comes within a frame of the last paint waits for the frame's end. The marked
// parts stay marked meanwhile.
bool FramePacer::eventFilter(QObject* watched, QEvent* event) {
  if (watched != window_ || event->type() != QEvent::UpdateRequest) return false;
  const qint64 frame = FrameNs();
  const qint64 since = sincePaint_.isValid() ? sincePaint_.nsecsElapsed() : frame;
  if (since >= frame) {
    sincePaint_.start();
    return false;
  }
  if (!due_.isActive()) due_.start(static_cast<int>((frame - since + 999'999) / 1'000'000));
  return true;
}

qint64 FramePacer::FrameNs() const {
  const QScreen* screen = window_->screen();
  const double hz = screen && screen->refreshRate() >= 1 ? screen->refreshRate() : 60;
  return static_cast<qint64>(1e9 / hz);
}

void FramePacer::PaintNow() {
  sincePaint_.invalidate();  // a frame has passed: the request goes through
  QEvent request(QEvent::UpdateRequest);
  QCoreApplication::sendEvent(window_, &request);
}

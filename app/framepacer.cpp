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
// until it has painted, further changes are only marked and ask for nothing. A request
// within a frame of the last paint is held back, the marked parts staying marked.
bool FramePacer::eventFilter(QObject* watched, QEvent* event) {
  if (watched != window_ || event->type() != QEvent::UpdateRequest) return false;
  if (FramePassed()) {
    held_ = false;
    due_.stop();
    sincePaint_.start();
    return false;
  }
  held_ = true;
  if (!due_.isActive()) due_.start(static_cast<int>((FrameNs() + 999'999) / 1'000'000));
  return true;
}

bool FramePacer::FramePassed() const {
  return !sincePaint_.isValid() || sincePaint_.nsecsElapsed() >= FrameNs();
}

qint64 FramePacer::FrameNs() const {
  const QScreen* screen = window_->screen();
  const double hz = screen && screen->refreshRate() >= 1 ? screen->refreshRate() : 60;
  return static_cast<qint64>(1e9 / hz);
}

void FramePacer::PaintNow() {
  sincePaint_.invalidate();  // the request goes through
  QEvent request(QEvent::UpdateRequest);
  QCoreApplication::sendEvent(window_, &request);
}

/*
 * Keeps at most one box scheduled, waiting or open, and folds errors that arrive meanwhile into a
 * count and the latest text.
 */
#include "app/deferredmessages.h"

#include <QMetaObject>

#include "platform/dialogs.h"

void DeferredMessages::Post(const std::string& text) {
  if (showing_ || scheduled_ || due_) {
    ++further_;
    latest_ = text;
    return;
  }
  pending_ = text;
  if (held_)
    due_ = true;
  else
    Schedule();
}

void DeferredMessages::Release() {
  if (--held_ == 0 && due_) Schedule();
}

void DeferredMessages::Schedule() {
  due_ = false;
  scheduled_ = true;
  QMetaObject::invokeMethod(this, &DeferredMessages::ShowPending, Qt::QueuedConnection);
}

void DeferredMessages::ShowPending() {
  scheduled_ = false;
  // The event loop can run inside a notification; the box then waits for the last Release.
  if (held_) {
    due_ = true;
    return;
  }
  showing_ = true;
  plat::ShowMessage(pending_);
  showing_ = false;
  if (further_ == 0) return;
  pending_ = further_ == 1 ? latest_
                           : std::to_string(further_) +
                                 " further errors while receiving; the last one:\n" + latest_;
  // Cleared before scheduling, so that later errors count towards the box after this one.
  further_ = 0;
  Schedule();
}

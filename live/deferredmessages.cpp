/*
 * Shows posted errors from the event loop, one message at a time; texts posted meanwhile are
 * merged into a single follow-up.
 */
#include "live/deferredmessages.h"

#include <QMetaObject>

#include "platform/dialogs.h"

void DeferredMessages::Post(const std::string& text) {
  if (showing_ || scheduled_) {
    ++further_;
    latest_ = text;
    return;
  }
  pending_ = text;
  Schedule();
}

void DeferredMessages::Schedule() {
  scheduled_ = true;
  QMetaObject::invokeMethod(this, &DeferredMessages::ShowPending, Qt::QueuedConnection);
}

void DeferredMessages::ShowPending() {
  scheduled_ = false;
  showing_ = true;
  plat::ShowMessage(pending_);
  showing_ = false;
  if (further_ == 0) return;
  // Three texts posted meanwhile give "3 further errors" with the third text; a single one is
  // shown unchanged.
  pending_ = further_ == 1 ? latest_
                           : std::to_string(further_) +
                                 " further errors while receiving; the last one:\n" + latest_;
  further_ = 0;
  Schedule();
}

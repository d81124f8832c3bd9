// What a message box showed on the offscreen screen, caught as soon as it is up.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

struct ShownBox {
  QRect frame, screen, okButton;  // the button in global coordinates
  QString text;                   // without the places where a line may break

  bool Fits() const {
    return !frame.isNull() && screen.contains(frame) && frame.contains(okButton);
  }
};

// The next modal message box is recorded into `into` and closed with OK.
inline void CloseNextBox(ShownBox& into) {
  QTimer::singleShot(0, [&into] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    into.frame = box->frameGeometry();
    into.screen = box->screen()->availableGeometry();
    QAbstractButton* ok = box->button(QMessageBox::Ok);
    into.okButton = QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size());
    into.text = box->findChild<QLabel*>("qt_msgbox_label")->text().remove(QChar(0x200B));
    box->accept();
  });
}

// The window's panel: a raised frame round the controls. Its frame lies along its edges,
// so a repaint further in (a field whose text changed) has nothing of it to draw.
#pragma once

#include <QFrame>
#include <QPaintEvent>

class TPanel : public QFrame {
 public:
  explicit TPanel(QWidget* parent = nullptr) : QFrame(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Raised);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    if (!contentsRect().contains(event->rect())) QFrame::paintEvent(event);
  }
};

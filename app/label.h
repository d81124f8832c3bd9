// The windows' labels. A label sits at its designed left edge and top and takes the
// width of its whole text in its own font, as the platform's labels size themselves by
// default: the stand-in for the designed font is wider, and a label of the designed
// width would cut its text. It keeps at least its designed height. Labels lie below the
// controls made after them, so where a text's faint smoothed edge reaches a neighbour's
// frame, the neighbour stays whole and takes the clicks.
#pragma once

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>

#include <algorithm>

class TLabel : public QLabel {
 public:
  TLabel(const char* text, QWidget* parent, int left, int top, int height)
      : QLabel(text, parent), designedHeight_(height) {
    move(left, top);
    FitToText();
  }

 protected:
  void changeEvent(QEvent* event) override {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) FitToText();
  }

 private:
  void FitToText() {
    const QFontMetrics fm(font());
    const int ink = fm.boundingRect(text()).right() + 1;
    const QSize hint = sizeHint();
    resize(std::max(hint.width(), ink), std::max(designedHeight_, hint.height()));
  }

  int designedHeight_;
};

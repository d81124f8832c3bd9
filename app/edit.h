// The window's text fields. Live values change them many times a second, and repainting
// a whole field is mostly drawing its frame again: a new text repaints only the field's
// inside, and the frame's part there is copied from a picture of the frame, made once
// for the field's size and look, wherever the frame covers the inside opaquely (so the
// copy gives the very pixels that drawing would). The fields look and behave as line
// edits do.
#pragma once

#include <QImage>
#include <QLineEdit>
#include <QPalette>
#include <QRegion>
#include <QStyle>

class TEdit : public QLineEdit {
 public:
  explicit TEdit(QWidget* parent = nullptr);

  // Sets the text when it differs from the shown one, marking only the inside for
  // repainting: nothing outside it depends on the text.
  void ShowText(const QString& text);
  // The part that shows the text, cursor and selection.
  QRect Inside() const;

  // The field's style asks this before drawing the frame: true when the frame's part in
  // the region being painted was copied from the picture.
  bool PanelFromPicture(const QStyleOption& option, QPainter& painter, const QStyle& drawing) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // A picture of the frame, kept for as long as what it was drawn for stays the same.
  struct Picture {
    QSize size;
    QStyle::State state;
    qint64 palette = 0;
    int lineWidth = -1;
    int scale = 0;
    QRect opaque;  // the inside when the frame covers it opaquely, else empty
    QImage image;
  };
  const Picture& PictureFor(const QStyleOption& option, int scale, const QStyle& drawing) const;

  QRegion painting_;  // the region of the paint under way
  mutable Picture picture_;
};

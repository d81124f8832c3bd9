// The window's text fields. Live values change them many times a second, and repainting
// a whole field is mostly drawing its frame again: a new text repaints only the field's
// inside, and the frame's part there is copied from a picture of the frame, made once
// for the field's size and look, wherever the frame covers the inside opaquely (so the
// copy gives the very pixels that drawing would). The fields look and behave as line
// edits do.
#pragma once

#include <QImage>
#include <QLineEdit>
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
  // What the frame is drawn for.
  struct Look {
    QSize size;
    QStyle::State state;
    qint64 palette = 0;
    int lineWidth = -1;
    int features = 0;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    int scale = 0;
    bool operator==(const Look& o) const {
      return size == o.size && state == o.state && palette == o.palette &&
             lineWidth == o.lineWidth && features == o.features && direction == o.direction &&
             scale == o.scale;
    }
  };
  // A picture of the frame, kept for as long as the look stays the same.
  struct Picture {
    Look look;
    QRect opaque;  // the inside when the frame covers it opaquely, else empty
    QImage image;
  };
  const Picture& PictureFor(const QStyleOption& option, int scale, const QStyle& drawing) const;

  struct InsideKey {
    QSize size;
    bool frame = false;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    const QStyle* style = nullptr;
    int dpi = 0;
    bool operator==(const InsideKey& o) const {
      return size == o.size && frame == o.frame && direction == o.direction && style == o.style &&
             dpi == o.dpi;
    }
  };
  struct CachedInside {
    InsideKey key;
    QRect rect;
  };

  QRegion painting_;  // the region of the paint under way
  mutable Picture picture_;
  mutable CachedInside inside_;
};

// The image control that shows the chart: it keeps its own picture, onto which the
// chart bitmap is copied, and paints that picture at its top-left corner.
#pragma once

#include <QImage>
#include <QWidget>

#include "chart/canvas.h"

class TImage : public QWidget {
  Q_OBJECT
 public:
  explicit TImage(QWidget* parent = nullptr) : QWidget(parent) {}

  // Copies the bitmap onto the picture at (0, 0) and repaints what changed.
  void Draw(const chart::TBitmap& bitmap);
  const QImage& Picture() const { return picture_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage picture_;
};

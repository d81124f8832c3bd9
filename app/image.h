// The image control that shows the chart: it keeps its own picture, onto which the
// chart bitmap is copied, and paints that picture at its top-left corner.
#pragma once

#include <QImage>
#include <QWidget>

#include <vector>

#include "chart/canvas.h"

class TImage : public QWidget {
  Q_OBJECT
 public:
  explicit TImage(QWidget* parent = nullptr) : QWidget(parent) {}

  // Copies the whole bitmap onto the picture at (0, 0) and repaints.
  void Draw(const chart::TBitmap& bitmap);
  const QImage& Picture() const { return picture_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage picture_;
  std::vector<uint8_t> copied_;  // the bitmap's pixels as last copied
  int copiedWidth_ = 0;
};

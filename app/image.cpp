#include "app/image.h"

#include <QPainter>

#include <cstring>

QImage TImage::ToQImage(const chart::TBitmap& bitmap) {
  QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_Indexed8);
  QVector<QRgb> table;
  for (const chart::Rgb& c : chart::kPalette) table.append(qRgb(c.r, c.g, c.b));
  image.setColorTable(table);
  const uint8_t* src = bitmap.Pixels().data();
  for (int y = 0; y < bitmap.Height(); ++y)
    std::memcpy(image.scanLine(y), src + static_cast<size_t>(y) * bitmap.Width(), bitmap.Width());
  return image;
}

void TImage::Draw(const chart::TBitmap& bitmap) {
  // The picture is made the size of the control when it is first drawn on, and grows
  // only when a larger chart is copied onto it.
  QSize need = size().expandedTo(QSize(bitmap.Width(), bitmap.Height()));
  if (picture_.isNull() || picture_.width() < need.width() || picture_.height() < need.height()) {
    QImage grown(need, QImage::Format_RGB32);
    grown.fill(Qt::white);
    if (!picture_.isNull()) QPainter(&grown).drawImage(0, 0, picture_);
    picture_ = grown;
  }
  QPainter painter(&picture_);
  painter.drawImage(0, 0, ToQImage(bitmap));
  update();
}

void TImage::paintEvent(QPaintEvent*) {
  if (!picture_.isNull()) QPainter(this).drawImage(0, 0, picture_);
}

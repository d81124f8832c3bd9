#include "app/image.h"

#include <QPaintEvent>
#include <QPainter>

void TImage::Draw(const chart::TBitmap& bitmap) {
  // Only the part the chart changed since it was last taken is converted: this runs for
  // every value drawn live.
  chart::TRect changed = bitmap.TakeChanged();
  // The picture is made the size of the control when it is first drawn on, and grows
  // only when a larger chart is copied onto it; the whole chart goes into a new picture.
  QSize need = size().expandedTo(QSize(bitmap.Width(), bitmap.Height()));
  if (picture_.isNull() || picture_.width() < need.width() || picture_.height() < need.height()) {
    QImage grown(need, QImage::Format_RGB32);
    grown.fill(Qt::white);
    if (!picture_.isNull()) QPainter(&grown).drawImage(0, 0, picture_);
    picture_ = grown;
    changed = {0, 0, bitmap.Width(), bitmap.Height()};
  }
  if (changed.Empty()) return;
  QRgb table[16];
  for (int i = 0; i < 16; ++i)
    table[i] = qRgb(chart::kPalette[i].r, chart::kPalette[i].g, chart::kPalette[i].b);
  const std::vector<uint8_t>& src = bitmap.Pixels();
  const size_t w = static_cast<size_t>(bitmap.Width());
  for (int y = changed.top; y < changed.bottom; ++y) {
    const uint8_t* row = src.data() + y * w;
    auto* dst = reinterpret_cast<QRgb*>(picture_.scanLine(y));
    for (int x = changed.left; x < changed.right; ++x) dst[x] = table[row[x] & 15];
  }
  update(changed.left, changed.top, changed.right - changed.left, changed.bottom - changed.top);
}

void TImage::paintEvent(QPaintEvent* event) {
  // Only the part that needs it is painted.
  if (!picture_.isNull()) QPainter(this).drawImage(event->rect(), picture_, event->rect());
}

#include "app/image.h"

#include <QPainter>

#include <cstring>

void TImage::Draw(const chart::TBitmap& bitmap) {
  // The picture is made the size of the control when it is first drawn on, and grows
  // only when a larger chart is copied onto it.
  QSize need = size().expandedTo(QSize(bitmap.Width(), bitmap.Height()));
  if (picture_.isNull() || picture_.width() < need.width() || picture_.height() < need.height()) {
    QImage grown(need, QImage::Format_RGB32);
    grown.fill(Qt::white);
    if (!picture_.isNull()) QPainter(&grown).drawImage(0, 0, picture_);
    picture_ = grown;
    copied_.clear();  // convert every row into the new picture
  }
  // Only the rows that changed since the last copy are converted, colour by colour
  // through the table: this runs for every value drawn live.
  QRgb table[16];
  for (int i = 0; i < 16; ++i)
    table[i] = qRgb(chart::kPalette[i].r, chart::kPalette[i].g, chart::kPalette[i].b);
  const std::vector<uint8_t>& src = bitmap.Pixels();
  const bool sameShape = copied_.size() == src.size() && copiedWidth_ == bitmap.Width();
  const size_t w = static_cast<size_t>(bitmap.Width());
  int first = -1, last = -1;
  for (int y = 0; y < bitmap.Height(); ++y) {
    const uint8_t* row = src.data() + y * w;
    if (sameShape && std::memcmp(row, copied_.data() + y * w, w) == 0) continue;
    auto* dst = reinterpret_cast<QRgb*>(picture_.scanLine(y));
    for (size_t x = 0; x < w; ++x) dst[x] = table[row[x] & 15];
    if (first < 0) first = y;
    last = y;
  }
  copied_ = src;
  copiedWidth_ = bitmap.Width();
  if (first >= 0) update(0, first, bitmap.Width(), last - first + 1);
}

void TImage::paintEvent(QPaintEvent*) {
  if (!picture_.isNull()) QPainter(this).drawImage(0, 0, picture_);
}

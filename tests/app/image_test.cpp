// The image control copies only what the chart changed: its picture must still show the
// whole chart after every copy.
#include "app/image.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using chart::TBitmap;

// True when the picture shows the bitmap's every pixel at the same place.
bool Shows(const TImage& image, const TBitmap& bmp) {
  const QImage& p = image.Picture();
  if (p.width() < bmp.Width() || p.height() < bmp.Height()) return false;
  for (int y = 0; y < bmp.Height(); ++y)
    for (int x = 0; x < bmp.Width(); ++x) {
      const chart::Rgb c = chart::kPalette[bmp.Pixel(x, y)];
      if (p.pixel(x, y) != qRgb(c.r, c.g, c.b)) return false;
    }
  return true;
}

void Line(TBitmap& bmp, chart::TColor color, int x0, int y0, int x1, int y1) {
  bmp.Canvas().PenColor = color;
  bmp.Canvas().MoveTo(x0, y0);
  bmp.Canvas().LineTo(x1, y1);
}

TEST(ImageControl, PictureFollowsEveryChangeOfTheChart) {
  TImage image;
  image.resize(80, 50);
  auto bmp = std::make_unique<TBitmap>(80, 50);
  Line(*bmp, chart::clRed, 0, 49, 79, 0);
  image.Draw(*bmp);
  EXPECT_TRUE(Shows(image, *bmp));
  EXPECT_EQ(image.Picture().size(), QSize(80, 50));

  // Changes in two corners of the chart, then a copy with nothing changed.
  bmp->SetPixel(79, 49, chart::clBlue);
  bmp->Canvas().TextOut(0, 0, "49");
  image.Draw(*bmp);
  EXPECT_TRUE(Shows(image, *bmp));
  image.Draw(*bmp);
  EXPECT_TRUE(Shows(image, *bmp));

  // A fresh chart, smaller than the picture, is copied whole.
  bmp = std::make_unique<TBitmap>(60, 30);
  Line(*bmp, chart::clGreen, 5, 5, 55, 5);
  image.Draw(*bmp);
  EXPECT_TRUE(Shows(image, *bmp));

  // A larger control: the picture grows, and the chart goes into it whole.
  image.resize(120, 90);
  bmp->SetPixel(1, 1, chart::clRed);
  image.Draw(*bmp);
  EXPECT_EQ(image.Picture().size(), QSize(120, 90));
  EXPECT_TRUE(Shows(image, *bmp));
  EXPECT_EQ(image.Picture().pixel(100, 80), qRgb(255, 255, 255));
}

}  // namespace

/*
 * Encodes small palette bitmaps as 4-bit PNG, decodes the bytes again and compares size, palette
 * and every pixel index with the bitmap they came from. A drawn chart takes the same way through a
 * file on disk. Bitmaps with a side of zero must end in an exception.
 */
#include "chart/pngfile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chart/bmpfile.h"
#include "chart/chartframe.h"
#include "platform/errors.h"
#include "tests/support/pngdecode.h"
#include "tests/support/tempdir.h"

using chart::TBitmap;

namespace {

DecodedPng Decode(const std::vector<uint8_t>& bytes) {
  return DecodePng({bytes.begin(), bytes.end()});
}

// Odd and even widths: the last byte of a row holds one pixel or two.
TEST(PngFile, PaletteIndicesAndColourTableOfEveryPixel) {
  const struct { int w, h; } sizes[] = {{1, 1}, {1, 3}, {3, 2}, {8, 2}, {9, 3}, {17, 2}};
  for (const auto& sz : sizes) {
    SCOPED_TRACE(std::to_string(sz.w) + "x" + std::to_string(sz.h));
    TBitmap bmp(sz.w, sz.h);
    // 7 shares no divisor with 16, so neighbours in a row differ (row 0 begins 1, 8, 15, 6) and so
    // do rows: swapped half bytes would show.
    for (int y = 0; y < sz.h; ++y)
      for (int x = 0; x < sz.w; ++x) bmp.SetPixel(x, y, chart::TColor((x * 7 + y * 3 + 1) % 16));
    const DecodedPng png = Decode(chart::EncodePng4(bmp));
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.width, sz.w);
    EXPECT_EQ(png.height, sz.h);
    EXPECT_EQ(png.bitDepth, 4);
    EXPECT_EQ(png.colorType, PNG_COLOR_TYPE_PALETTE);
    // Stops here if the table is shorter, as the loop indexes 16 entries.
    ASSERT_EQ(png.palette.size(), 16u);
    for (int i = 0; i < 16; ++i) {
      EXPECT_EQ(png.palette[i].red, chart::kPalette[i].r) << i;
      EXPECT_EQ(png.palette[i].green, chart::kPalette[i].g) << i;
      EXPECT_EQ(png.palette[i].blue, chart::kPalette[i].b) << i;
    }
    EXPECT_EQ(png.indices, bmp.Pixels());
  }
}

TEST(PngFile, ChartFileHoldsTheSamePixelsAsTheBmp) {
  std::unique_ptr<TBitmap> chart;
  chart::SetValues(chart, {0, 2, 49.5, 50.5, 14}, 1100, 562);
  TempDir dir;
  chart::SavePngFile(*chart, dir.File("c.png"));
  const std::string bytes = dir.Read("c.png");
  // The PNG signature begins with the byte 0x89, the letters follow it.
  EXPECT_EQ(bytes.substr(1, 3), "PNG");
  EXPECT_EQ(DecodePng(bytes).indices, chart->Pixels());
}

TEST(PngFile, BitmapWithoutPixelsCannotBeAPng) {
  for (auto [w, h] : {std::pair{0, 5}, {5, 0}, {0, 0}}) {
    TBitmap bmp(w, h);
    try {
      chart::EncodePng4(bmp);
      ADD_FAILURE() << w << "x" << h;
    } catch (const plat::Exception& e) {
      EXPECT_STREQ(e.what(), chart::kEmptyPngMessage);
    }
  }
}

}  // namespace

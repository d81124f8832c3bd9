// The chart's drawing surface: an off-screen bitmap of 4 bits per pixel with the 16
// standard colours, and a canvas with a pen, a brush, a current position and text in an
// embedded 11-pixel sans-serif font (13-pixel text cells). Its pixels depend on nothing
// installed on the machine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace chart {

// Colour-table indices, in the table's order.
enum TColor : uint8_t {
  clBlack,
  clMaroon,
  clGreen,
  clOlive,
  clNavy,
  clPurple,
  clTeal,
  clGray,
  clSilver,
  clRed,
  clLime,
  clYellow,
  clBlue,
  clFuchsia,
  clAqua,
  clWhite,
};
inline constexpr TColor clWindowText = clBlack;

struct Rgb {
  uint8_t r, g, b;
};
extern const Rgb kPalette[16];

class TBitmap;

struct TPoint {
  int32_t x = 0, y = 0;
};

class TCanvas {
 public:
  explicit TCanvas(TBitmap& bitmap) : bmp_(bitmap) {}

  TColor PenColor = clBlack;
  int PenWidth = 1;
  TColor BrushColor = clWhite;
  TColor FontColor = clWindowText;

  void MoveTo(int32_t x, int32_t y) { pos_ = {x, y}; }
  // A line from the current position to (x, y) with the pen; the end pixel is not
  // painted. (x, y) becomes the current position.
  void LineTo(int32_t x, int32_t y);
  // Text with its cell's top-left corner at (x, y), over the brush colour; the current
  // position moves to the end of the text (x + width, y).
  void TextOut(int32_t x, int32_t y, const std::string& text);
  int TextWidth(const std::string& text) const;
  int TextHeight(const std::string& text) const;
  TPoint PenPos() const { return pos_; }

 private:
  TBitmap& bmp_;
  TPoint pos_;
};

class TBitmap {
 public:
  // All pixels white.
  TBitmap(int width, int height);
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }
  TCanvas& Canvas() { return canvas_; }
  const TCanvas& Canvas() const { return canvas_; }

  // Colour index of a pixel; pixels outside the bitmap read as clWhite.
  TColor Pixel(int x, int y) const;
  // Sets a pixel; outside the bitmap nothing happens.
  void SetPixel(int x, int y, TColor c);
  // One colour index per pixel, row by row from the top, `Width()` per row.
  const std::vector<uint8_t>& Pixels() const { return pixels_; }

 private:
  int width_, height_;
  std::vector<uint8_t> pixels_;
  TCanvas canvas_;
};

}  // namespace chart

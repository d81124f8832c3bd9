// The chart's drawing surface: an off-screen bitmap of 4 bits per pixel with the 16
// standard colours, and a canvas with a pen, a brush, a current position and text in an
// embedded 11-pixel sans-serif font (13-pixel text cells). Its pixels depend on nothing
// installed on the machine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// <windows.h> makes TextOut a macro for TextOutA or TextOutW; here it is our own name.
#ifdef TextOut
#undef TextOut
#endif

namespace chart {

// Colour-table indices, in the table's order.
// clang-format off
enum TColor : uint8_t {
  clBlack, clMaroon, clGreen, clOlive, clNavy, clPurple, clTeal, clGray,
  clSilver, clRed, clLime, clYellow, clBlue, clFuchsia, clAqua, clWhite,
};
// clang-format on
inline constexpr TColor clWindowText = clBlack;

struct Rgb {
  uint8_t r, g, b;
};
extern const Rgb kPalette[16];

class TBitmap;

struct TPoint {
  int32_t x = 0, y = 0;
};

// Pixels left..right-1 of rows top..bottom-1; empty when right <= left or bottom <= top.
struct TRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool Empty() const { return right <= left || bottom <= top; }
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
  // painted. (x, y) becomes the current position. Pixels are stepped along the longer
  // axis; after i of n steps the other axis has moved round(i * d / n), halves moving on
  // toward the end. A pen of width w paints w pixels across the line, starting w/2 above
  // (or left of) the 1-pixel line: width 2 adds the row above a flat line and the column
  // left of a steep one. End points anywhere in 32 bits cost only the visible part.
  void LineTo(int32_t x, int32_t y);
  // Text with its cell's top-left corner at (x, y), over the brush colour (a box of
  // TextWidth x 13 pixels); the current position moves to the end of the text
  // (x + width, y). The text is UTF-8; a byte that is not UTF-8 counts as a Latin-1
  // character, and characters beyond Latin-1 show as "?".
  void TextOut(int32_t x, int32_t y, const std::string& text);
  int TextWidth(const std::string& text) const;
  int TextHeight(const std::string& text) const;
  TPoint PenPos() const { return pos_; }
  // Lines and texts drawn so far: the work a drawing did, for tests and benchmarks.
  uint64_t LinesDrawn() const { return lines_; }
  uint64_t TextsDrawn() const { return texts_; }

 private:
  TBitmap& bmp_;
  TPoint pos_;
  uint64_t lines_ = 0, texts_ = 0;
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

  // The smallest rectangle around every pixel set since the last call (a new bitmap is
  // changed all over), and from now on nothing: whoever shows the bitmap converts only
  // that part. Taking it changes no pixel, hence const.
  TRect TakeChanged() const;

 private:
  int width_, height_;
  std::vector<uint8_t> pixels_;
  TCanvas canvas_;
  mutable TRect changed_;
};

}  // namespace chart

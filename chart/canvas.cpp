#include "chart/canvas.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "chart/font11.h"
#include "chart/wide.h"

namespace chart {

const Rgb kPalette[16] = {
    {0, 0, 0},     {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128}, {128, 0, 128},
    {0, 128, 128}, {128, 128, 128}, {192, 192, 192}, {255, 0, 0},     {0, 255, 0}, {255, 255, 0},
    {0, 0, 255},   {255, 0, 255},   {0, 255, 255},   {255, 255, 255},
};

namespace {

// Sets a pixel given in wide coordinates; anything outside the bitmap is dropped.
void Plot(TBitmap& bmp, int64_t x, int64_t y, TColor c) {
  if (x < 0 || y < 0 || x >= bmp.Width() || y >= bmp.Height()) return;
  bmp.SetPixel(static_cast<int>(x), static_cast<int>(y), c);
}

Wide FloorDiv(Wide a, Wide b) {  // b > 0
  Wide q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}

Wide CeilDiv(Wide a, Wide b) {  // b > 0
  Wide q = a / b;
  return (a % b != 0 && a > 0) ? q + 1 : q;
}

struct Range {
  Wide first, last;  // inclusive; empty when first > last
  bool Empty() const { return first > last; }
};

Range Intersect(Range a, Range b) {
  return {std::max(a.first, b.first), std::min(a.last, b.last)};
}

// Offsets i for which start + s * i lies in [lo, hi] (s is 1 or -1).
Range OffsetsWithin(int64_t start, int s, Wide lo, Wide hi) {
  if (s > 0) return {lo - start, hi - start};
  return {start - hi, start - lo};
}

// A line stepped along its major axis, as GDI draws cosmetic lines: steps i = 0 .. n-1
// (the end point, step n, is not painted); at step i the minor axis has moved
// m(i) = floor((2 i d + n) / 2n) pixels, i.e. i d / n rounded with halves moving on
// toward the end point.
struct Line {
  int64_t major0, minor0;  // start point
  int sMajor, sMinor;      // directions, 1 or -1
  int64_t n, d;            // distances along the major and the minor axis
};

// The steps whose minor movement m(i) lies in [mLo, mHi], a subrange of [0, d].
Range StepsWithMinorIn(const Line& l, Wide mLo, Wide mHi) {
  if (l.d == 0) return {0, l.n - 1};
  return {CeilDiv(2 * mLo * l.n - l.n, 2 * Wide(l.d)),
          FloorDiv(l.n * (2 * mHi + 1) - 1, 2 * Wide(l.d))};
}

// Paints the line's steps in `steps`, each as `width` pixels across the minor axis from
// offset kLo on; `plot` takes (major, minor) coordinates.
template <typename PlotFn>
void Walk(const Line& l, Range steps, int kLo, int width, PlotFn plot) {
  const int64_t twoN = 2 * l.n;
  const Wide num = 2 * steps.first * l.d + l.n;
  int64_t m = static_cast<int64_t>(num / twoN);
  int64_t rem = static_cast<int64_t>(num % twoN);
  for (int64_t i = static_cast<int64_t>(steps.first); i <= steps.last; ++i) {
    const int64_t major = l.major0 + l.sMajor * i, minor = l.minor0 + l.sMinor * m;
    for (int k = 0; k < width; ++k) plot(major, minor + kLo + k);
    rem += 2 * l.d;
    if (rem >= twoN) {
      rem -= twoN;
      ++m;
    }
  }
}

// Draws from `from` to `to`, the end pixel excluded. A pen of width w > 1 paints w pixels
// side by side on the minor axis, at offsets -(w/2) .. w-1-(w/2): a 2-pixel horizontal line on
// row r covers rows r-1 and r and a vertical one on column c columns c-1 and c. The line
// is clipped to the bitmap arithmetically, so far-away end points cost nothing extra.
void DrawLine(TBitmap& bmp, TPoint from, TPoint to, TColor color, int penWidth) {
  const int64_t dx = int64_t(to.x) - from.x, dy = int64_t(to.y) - from.y;
  const bool xMajor = std::llabs(dx) >= std::llabs(dy);
  const int64_t dMajor = xMajor ? dx : dy, dMinor = xMajor ? dy : dx;
  if (dMajor == 0) return;
  const Line l{xMajor ? from.x : from.y, xMajor ? from.y : from.x, dMajor > 0 ? 1 : -1,
               dMinor >= 0 ? 1 : -1,     std::llabs(dMajor),       std::llabs(dMinor)};
  const int width = std::max(penWidth, 1), kLo = -(width / 2), kHi = kLo + width - 1;
  const int64_t majorSize = xMajor ? bmp.Width() : bmp.Height();
  const int64_t minorSize = xMajor ? bmp.Height() : bmp.Width();

  Range steps = Intersect({0, l.n - 1}, OffsetsWithin(l.major0, l.sMajor, 0, majorSize - 1));
  // Minor movements that put at least one of the pen's pixels inside the bitmap.
  Range moves = Intersect({0, l.d}, OffsetsWithin(l.minor0, l.sMinor, -kHi, minorSize - 1 - kLo));
  if (steps.Empty() || moves.Empty()) return;
  steps = Intersect(steps, StepsWithMinorIn(l, moves.first, moves.last));
  if (steps.Empty()) return;
  Walk(l, steps, kLo, width, [&](int64_t major, int64_t minor) {
    if (xMajor)
      Plot(bmp, major, minor, color);
    else
      Plot(bmp, minor, major, color);
  });
}

// Next character of UTF-8 text. A byte that does not start a well-formed sequence is
// taken as a Latin-1 character of its own.
char32_t NextChar(const std::string& text, size_t& i) {
  const unsigned char b = static_cast<unsigned char>(text[i]);
  const int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  if (len > 1 && i + len <= text.size()) {
    static const char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    char32_t c = b & (0x7F >> len);
    bool ok = true;
    for (int k = 1; k < len; ++k) {
      const unsigned char t = static_cast<unsigned char>(text[i + k]);
      ok = ok && (t & 0xC0) == 0x80;
      c = (c << 6) | (t & 0x3F);
    }
    if (ok && c >= kSmallest[len] && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF)) {
      i += len;
      return c;
    }
  }
  ++i;
  return b;
}

int32_t Clamp32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

void FillRect(TBitmap& bmp, int64_t left, int64_t top, int64_t right, int64_t bottom, TColor c) {
  left = std::max<int64_t>(left, 0);
  top = std::max<int64_t>(top, 0);
  right = std::min<int64_t>(right, bmp.Width());
  bottom = std::min<int64_t>(bottom, bmp.Height());
  for (int64_t y = top; y < bottom; ++y)
    for (int64_t x = left; x < right; ++x) Plot(bmp, x, y, c);
}

void DrawGlyph(TBitmap& bmp, const font11::Glyph& g, int64_t x, int64_t y, TColor c) {
  for (int r = 0; r < font11::kCellHeight; ++r)
    for (int col = 0; col < g.width; ++col)
      if (g.rows[r] & (1u << col)) Plot(bmp, x + g.left + col, y + r, c);
}

}  // namespace

void TCanvas::LineTo(int32_t x, int32_t y) {
  DrawLine(bmp_, pos_, {x, y}, PenColor, PenWidth);
  pos_ = {x, y};
  ++lines_;
}

void TCanvas::TextOut(int32_t x, int32_t y, const std::string& text) {
  const int64_t width = TextWidth(text);
  FillRect(bmp_, x, y, x + width, int64_t(y) + font11::kCellHeight, BrushColor);
  int64_t penX = x;
  for (size_t i = 0; i < text.size();) {
    const font11::Glyph& g = font11::GlyphFor(NextChar(text, i));
    DrawGlyph(bmp_, g, penX, y, FontColor);
    penX += g.advance;
  }
  pos_ = {Clamp32(x + width), y};
  ++texts_;
}

int TCanvas::TextWidth(const std::string& text) const {
  int width = 0;
  for (size_t i = 0; i < text.size();) width += font11::GlyphFor(NextChar(text, i)).advance;
  return width;
}

int TCanvas::TextHeight(const std::string&) const {
  return font11::kCellHeight;
}

TBitmap::TBitmap(int width, int height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(static_cast<size_t>(width_) * height_, clWhite),
      canvas_(*this),
      changed_{0, 0, width_, height_} {}

TColor TBitmap::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return clWhite;
  return static_cast<TColor>(pixels_[static_cast<size_t>(y) * width_ + x]);
}

void TBitmap::SetPixel(int x, int y, TColor c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  uint8_t& pixel = pixels_[static_cast<size_t>(y) * width_ + x];
  if (pixel == (c & 0x0F)) return;  // a line over its own colour changes nothing to show
  pixel = c & 0x0F;
  if (changed_.Empty()) {
    changed_ = {x, y, x + 1, y + 1};
    return;
  }
  changed_.left = std::min(changed_.left, x);
  changed_.right = std::max(changed_.right, x + 1);
  changed_.top = std::min(changed_.top, y);
  changed_.bottom = std::max(changed_.bottom, y + 1);
}

TRect TBitmap::TakeChanged() const {
  TRect taken = changed_;
  changed_ = {};
  return taken;
}

}  // namespace chart

#include "chart/canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <functional>
#include <set>
#include <utility>

#include "tests/chart/testsupport.h"

using chart::TBitmap;
using chart::TColor;
using charttest::TextAt;

namespace {

using Pixels = std::set<std::pair<int, int>>;

Pixels Painted(const TBitmap& bmp) {
  Pixels p;
  for (int y = 0; y < bmp.Height(); ++y)
    for (int x = 0; x < bmp.Width(); ++x)
      if (bmp.Pixel(x, y) != chart::clWhite) p.insert({x, y});
  return p;
}

Pixels DrawLine(int w, int h, int x0, int y0, int x1, int y1, int penWidth = 1) {
  TBitmap bmp(w, h);
  bmp.Canvas().PenWidth = penWidth;
  bmp.Canvas().MoveTo(x0, y0);
  bmp.Canvas().LineTo(x1, y1);
  return Painted(bmp);
}

// The line by its definition, one major step after the other from the start point:
// at step i the minor coordinate has moved i * d / n pixels, halves moving on.
Pixels ReferenceLine(int w, int h, int x0, int y0, int x1, int y1, int penWidth = 1) {
  TBitmap bmp(w, h);
  const long long dx = x1 - (long long)x0, dy = y1 - (long long)y0;
  const bool xMajor = std::llabs(dx) >= std::llabs(dy);
  const long long n = xMajor ? std::llabs(dx) : std::llabs(dy);
  const long long d = xMajor ? std::llabs(dy) : std::llabs(dx);
  const int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
  for (long long i = 0; i < n; ++i) {
    const long long m = (2 * i * d + n) / (2 * n);
    const long long x = x0 + sx * (xMajor ? i : m), y = y0 + sy * (xMajor ? m : i);
    for (int k = -(penWidth / 2); k < penWidth - penWidth / 2; ++k) {
      const long long px = xMajor ? x : x + k, py = xMajor ? y + k : y;
      if (px >= 0 && py >= 0 && px < w && py < h) bmp.SetPixel(int(px), int(py), chart::clBlack);
    }
  }
  return Painted(bmp);
}

struct KnownLine {
  const char* name;
  int x0, y0, x1, y1, width;
  Pixels expected;
};

// Lines whose pixels are known by hand: the end pixel is never painted, ties move the
// minor axis on, a 2-pixel pen adds the row above or the column to the left.
const KnownLine kKnownLines[] = {
    {"horizontal", 2, 3, 6, 3, 1, {{2, 3}, {3, 3}, {4, 3}, {5, 3}}},
    {"leftwards", 6, 3, 2, 3, 1, {{6, 3}, {5, 3}, {4, 3}, {3, 3}}},
    {"vertical", 4, 1, 4, 4, 1, {{4, 1}, {4, 2}, {4, 3}}},
    {"diagonal", 0, 0, 3, 3, 1, {{0, 0}, {1, 1}, {2, 2}}},
    {"shallow tie", 0, 0, 4, 1, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
    {"steep up", 1, 5, 2, 1, 1, {{1, 5}, {1, 4}, {2, 3}, {2, 2}}},
    {"single point", 3, 3, 3, 3, 1, {}},
    {"2 px horizontal", 1, 4, 4, 4, 2, {{1, 3}, {2, 3}, {3, 3}, {1, 4}, {2, 4}, {3, 4}}},
    {"2 px vertical", 5, 2, 5, 5, 2, {{4, 2}, {4, 3}, {4, 4}, {5, 2}, {5, 3}, {5, 4}}},
    {"2 px on the top row", 0, 0, 3, 0, 2, {{0, 0}, {1, 0}, {2, 0}}},
};

TEST(CanvasLine, KnownPixels) {
  for (const KnownLine& c : kKnownLines)
    EXPECT_EQ(DrawLine(8, 8, c.x0, c.y0, c.x1, c.y1, c.width), c.expected) << c.name;
}

struct Segment {
  int x0, y0, x1, y1;
};

// Lines crossing the bitmap's edges from outside, in all directions and pen widths:
// clipping must not move a single pixel.
TEST(CanvasLine, ClippedLinesPaintWhatTheWholeLinePaints) {
  const Segment segments[] = {
      {-100, 500, 35, -300}, {35, -300, -100, 500}, {-7, 3, 50, 20},  {50, 20, -7, 3},
      {20, -40, 21, 90},     {-3, -3, 45, 33},      {39, 0, 0, 29},   {-1000, 14, 1000, 15},
      {13, 1000, 14, -1000}, {-5, 29, 44, 30},      {40, 31, -1, -1}, {10, 10, 10, 100},
  };
  for (const Segment& s : segments)
    for (int width : {1, 2, 3})
      EXPECT_EQ(DrawLine(40, 30, s.x0, s.y0, s.x1, s.y1, width),
                ReferenceLine(40, 30, s.x0, s.y0, s.x1, s.y1, width))
          << s.x0 << "," << s.y0 << " -> " << s.x1 << "," << s.y1 << " width " << width;
}

// The chart's first data line starts at the pixel of world (0, 0), far below the bitmap.
TEST(CanvasLine, FromFarBelowTheChart) {
  EXPECT_EQ(DrawLine(1100, 562, 30, 27371, 565, 0), ReferenceLine(1100, 562, 30, 27371, 565, 0));
  EXPECT_EQ(DrawLine(1100, 562, 565, 0, 30, 27371), ReferenceLine(1100, 562, 565, 0, 30, 27371));
}

TEST(CanvasLine, EndsNearTheLimitsOf32Bits) {
  Pixels diagonal, row7, steep, cornerToCorner;
  for (int k = 0; k < 20; ++k) diagonal.insert({k, k});
  for (int x = 0; x < 30; ++x) row7.insert({x, 7});
  for (int y = 0; y < 20; ++y) steep.insert({y < 10 ? 5 : 6, y});
  EXPECT_EQ(DrawLine(30, 20, -2000000000, -2000000000, 2000000000, 2000000000), diagonal);
  EXPECT_EQ(DrawLine(30, 20, INT_MIN, INT_MIN, INT_MAX, INT_MAX), diagonal);
  EXPECT_EQ(DrawLine(30, 20, -2000000000, 7, 2000000000, 7), row7);
  EXPECT_EQ(DrawLine(30, 20, INT_MAX, 7, INT_MIN, 7), row7);
  // The step from column 5 to 6 comes at the line's midpoint, row 10.
  EXPECT_EQ(DrawLine(30, 20, 5, -2000000000, 6, 2000000020), steep);
  EXPECT_EQ(DrawLine(30, 20, INT_MIN, INT_MAX, INT_MAX, INT_MAX), Pixels{});
}

TEST(CanvasLine, PositionFollowsTheLineAndColourIsThePens) {
  TBitmap bmp(10, 10);
  auto& c = bmp.Canvas();
  c.PenColor = chart::clRed;
  c.MoveTo(1, 1);
  c.LineTo(5, 1);
  c.LineTo(5, 4);
  EXPECT_EQ(c.PenPos().x, 5);
  EXPECT_EQ(c.PenPos().y, 4);
  EXPECT_EQ(bmp.Pixel(1, 1), chart::clRed);
  EXPECT_EQ(bmp.Pixel(5, 1), chart::clRed);  // end of the first, start of the second line
  EXPECT_EQ(bmp.Pixel(5, 3), chart::clRed);
  EXPECT_EQ(bmp.Pixel(5, 4), chart::clWhite);
}

TEST(CanvasText, BoxInBrushColourGlyphsInFontColour) {
  TBitmap bmp(60, 30);
  auto& c = bmp.Canvas();
  c.BrushColor = chart::clYellow;
  c.FontColor = chart::clBlue;
  const int w = c.TextWidth("49.5");
  c.TextOut(7, 4, "49.5");
  EXPECT_EQ(c.PenPos().x, 7 + w);
  EXPECT_EQ(c.PenPos().y, 4);
  EXPECT_EQ(c.TextHeight("49.5"), 13);
  int ink = 0;
  for (int y = 0; y < bmp.Height(); ++y)
    for (int x = 0; x < bmp.Width(); ++x) {
      const bool inBox = x >= 7 && x < 7 + w && y >= 4 && y < 4 + 13;
      const TColor p = bmp.Pixel(x, y);
      if (!inBox) {
        ASSERT_EQ(p, chart::clWhite) << x << "," << y;
      } else {
        ASSERT_TRUE(p == chart::clYellow || p == chart::clBlue) << x << "," << y;
        ink += p == chart::clBlue;
      }
    }
  EXPECT_GT(ink, 20);
  // Digits share one width, so labels of equal length line up.
  EXPECT_EQ(c.TextWidth("0123456789"), 10 * c.TextWidth("8"));
  EXPECT_EQ(c.TextWidth("49.5"), 3 * c.TextWidth("0") + c.TextWidth("."));
}

// UTF-8 is decoded; a byte that is not UTF-8 counts as Latin-1; characters beyond Latin-1
// show as "?".
TEST(CanvasText, Characters) {
  struct Case {
    const char* text;
    const char* sameAs;
  } cases[] = {
      {"\xC3\xBC", "\xFC"},  // ü
      {"Gr\xC3\xBC\xC3\x9F"
       "e",
       "Gr\xFC\xDF"
       "e"},
      {"\xE2\x82\xAC", "?"},      // euro sign
      {"\xF0\x9F\x98\x80", "?"},  // beyond the basic plane
      {"\xC3", "\xC3"},           // a lone lead byte stays itself (Latin-1 "Ã")
      {"\xC0\xAF", "\xC0\xAF"},   // an overlong form is not decoded
  };
  for (const Case& c : cases) {
    TBitmap a(40, 13), b(40, 13);
    a.Canvas().TextOut(1, 0, c.text);
    b.Canvas().TextOut(1, 0, c.sameAs);
    EXPECT_EQ(a.Pixels(), b.Pixels()) << c.sameAs;
    EXPECT_EQ(a.Canvas().TextWidth(c.text), b.Canvas().TextWidth(c.sameAs));
  }
  TBitmap u(20, 13), ue(20, 13);
  u.Canvas().TextOut(0, 0, "u");
  ue.Canvas().TextOut(0, 0, "\xC3\xBC");
  EXPECT_NE(u.Pixels(), ue.Pixels());
}

// Every printable character has a width and ink of its own (the two spaces and the soft
// hyphen aside) and draws differently from its neighbour code.
TEST(CanvasText, EveryPrintableCharacterHasAGlyph) {
  std::vector<std::vector<uint8_t>> seen;
  for (int code = 0x21; code <= 0xFF; ++code) {
    if (code >= 0x7F && code <= 0xA0) continue;
    std::string text;
    if (code < 0x80) {
      text = std::string(1, char(code));
    } else {
      text = {char(0xC0 | (code >> 6)), char(0x80 | (code & 0x3F))};
    }
    TBitmap bmp(20, 13);
    bmp.Canvas().TextOut(2, 0, text);
    if (code != 0xAD) {  // the soft hyphen is invisible
      EXPECT_GT(bmp.Canvas().TextWidth(text), 0) << code;
      EXPECT_GT(charttest::CountColor(bmp, chart::clBlack), 0) << code;
      if (!seen.empty()) {
        EXPECT_NE(bmp.Pixels(), seen.back()) << code;
      }
    }
    seen.push_back(bmp.Pixels());
  }
}

TEST(CanvasText, PartlyOrFarOutsideTheBitmap) {
  TBitmap bmp(30, 20);
  bmp.Canvas().TextOut(5, -7, "50.5");
  EXPECT_TRUE(TextAt(bmp, 5, -7, "50.5"));
  EXPECT_GT(charttest::CountColor(bmp, chart::clBlack), 0);
  TBitmap far(30, 20);
  far.Canvas().TextOut(INT_MAX - 3, INT_MIN, "1234");
  far.Canvas().TextOut(-2000000000, 5, "1234");
  EXPECT_EQ(charttest::CountColor(far, chart::clWhite), 30 * 20);
  EXPECT_EQ(far.Canvas().PenPos().x, -2000000000 + far.Canvas().TextWidth("1234"));
}

TEST(Bitmap, StartsWhiteAndIgnoresPixelsOutside) {
  TBitmap bmp(3, 2);
  EXPECT_EQ(bmp.Pixels(), std::vector<uint8_t>(6, chart::clWhite));
  bmp.SetPixel(3, 0, chart::clBlack);
  bmp.SetPixel(-1, 1, chart::clBlack);
  bmp.SetPixel(2, 1, chart::clGreen);
  EXPECT_EQ(bmp.Pixels()[5], chart::clGreen);
  EXPECT_EQ(charttest::CountColor(bmp, chart::clWhite), 5);
  EXPECT_EQ(bmp.Pixel(0, 2), chart::clWhite);
  TBitmap empty(-4, 10);
  EXPECT_EQ(empty.Width(), 0);
  empty.Canvas().MoveTo(0, 0);
  empty.Canvas().LineTo(5, 5);
  empty.Canvas().TextOut(0, 0, "x");
}

// The smallest rectangle around the pixels that differ between two states.
chart::TRect Differing(const std::vector<uint8_t>& before, const TBitmap& after) {
  chart::TRect r;
  for (int y = 0; y < after.Height(); ++y)
    for (int x = 0; x < after.Width(); ++x) {
      if (before[static_cast<size_t>(y) * after.Width() + x] == after.Pixel(x, y)) continue;
      if (r.Empty()) {
        r = {x, y, x + 1, y + 1};
        continue;
      }
      r = {std::min(r.left, x), std::min(r.top, y), std::max(r.right, x + 1),
           std::max(r.bottom, y + 1)};
    }
  return r;
}

TEST(Bitmap, TellsTheRectangleItChanged) {
  TBitmap bmp(60, 40);
  chart::TRect all = bmp.TakeChanged();  // new: changed all over
  EXPECT_EQ(std::vector<int>({all.left, all.top, all.right, all.bottom}),
            std::vector<int>({0, 0, 60, 40}));
  EXPECT_TRUE(bmp.TakeChanged().Empty());
  struct Case {
    const char* what;
    std::function<void(chart::TCanvas&)> draw;
  } cases[] = {
      {"pixel", [&](chart::TCanvas&) { bmp.SetPixel(7, 9, chart::clRed); }},
      {"white on white", [&](chart::TCanvas&) { bmp.SetPixel(30, 30, chart::clWhite); }},
      {"outside", [&](chart::TCanvas&) { bmp.SetPixel(60, 3, chart::clRed); }},
      {"steep line",
       [](chart::TCanvas& c) {
         c.PenColor = chart::clRed;
         c.MoveTo(20, 3);
         c.LineTo(23, 35);
       }},
      {"the same line again",
       [](chart::TCanvas& c) {
         c.MoveTo(20, 3);
         c.LineTo(23, 35);
       }},
      {"wide line, clipped",
       [](chart::TCanvas& c) {
         c.PenWidth = 2;
         c.PenColor = chart::clGreen;
         c.MoveTo(-100, 0);
         c.LineTo(100, 20);
       }},
      {"text", [](chart::TCanvas& c) { c.TextOut(40, 30, "50"); }},
      {"far away", [](chart::TCanvas& c) { c.TextOut(INT_MAX - 3, INT_MIN, "12"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> before = bmp.Pixels();
    c.draw(bmp.Canvas());
    const chart::TRect expected = Differing(before, bmp), taken = bmp.TakeChanged();
    EXPECT_EQ(taken.Empty(), expected.Empty());
    if (!expected.Empty()) {
      EXPECT_EQ(std::vector<int>({taken.left, taken.top, taken.right, taken.bottom}),
                std::vector<int>({expected.left, expected.top, expected.right, expected.bottom}));
    }
  }
}

}  // namespace

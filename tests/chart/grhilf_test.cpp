#include "chart/grhilf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "platform/arith.h"
#include "platform/errors.h"
#include "platform/numtext.h"
#include "tests/chart/testsupport.h"

using chart::TBitmap;
using charttest::TextAt;

namespace {

class GrHilfTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetDecimalSeparator('.');
    // The chart of the worked example: 0 .. 2 h, 49.5 .. 50.5 Hz on 1100 x 562 pixels.
    GrHilf::SetWorldLimit(0, 49.5, 2, 50.5);
    GrHilf::SetBmpLimit(30, 0, 1100, 542);
  }
  charttest::DialogsScope scope;
  std::vector<std::string>& messages = scope.dialogs.messages;
};

TEST_F(GrHilfTest, SetWorldLimitWidensOnlyAnEmptyWindow) {
  GrHilf::SetWorldLimit(0, 49.5, 0, 50.5);
  const auto& s = GrHilf::State();
  EXPECT_EQ(s.WXMin, 0);
  EXPECT_EQ(s.WXMax, 1e-10);
  EXPECT_EQ(s.WYMin, 49.5);
  EXPECT_EQ(s.WYMax, 50.5);
  GrHilf::SetWorldLimit(3, 50, 1, 50);  // reversed X stays; empty Y is widened
  EXPECT_EQ(s.WXMin, 3);
  EXPECT_EQ(s.WXMax, 1);
  EXPECT_EQ(s.WYMax, 50 + 1e-10);
  EXPECT_EQ(GrHilf::WorldToBmpX(1), 1100);  // mirrored
  EXPECT_TRUE(messages.empty());
}

TEST_F(GrHilfTest, SetBmpLimitRepairsInOrder) {
  const std::string X1Less = "Fehler in SetBmpLimit\nBitmap: X1 ist kleiner X0";
  const std::string Y1Less = "Fehler in SetBmpLimit\nBitmap: Y1 ist kleiner Y0";
  const std::string XEqual = "Fehler in SetBmpLimit\nBitmap: X0 = X1";
  const std::string YEqual = "Fehler in SetBmpLimit\nBitmap: Y0 = Y1";
  struct Case {
    int32_t x0, y0, x1, y1;
    std::vector<std::string> messages;
    int32_t wantX1, wantY1;
  } cases[] = {
      {10, 10, 5, 10, {X1Less, YEqual}, 11, 11},
      {5, 5, 5, 5, {XEqual, YEqual}, 6, 6},
      {0, 10, 5, 3, {Y1Less}, 5, 11},
      {30, 0, 20, -5, {X1Less, Y1Less}, 31, 1},
      {30, 0, 1100, 542, {}, 1100, 542},
  };
  for (const Case& c : cases) {
    messages.clear();
    GrHilf::SetBmpLimit(c.x0, c.y0, c.x1, c.y1);
    EXPECT_EQ(messages, c.messages) << c.x0 << "," << c.y0 << "," << c.x1 << "," << c.y1;
    EXPECT_EQ(GrHilf::State().X0, c.x0);
    EXPECT_EQ(GrHilf::State().Y0, c.y0);
    EXPECT_EQ(GrHilf::State().X1, c.wantX1);
    EXPECT_EQ(GrHilf::State().Y1, c.wantY1);
  }
}

TEST_F(GrHilfTest, MappingOfTheWorkedExample) {
  const struct {
    double world;
    int32_t pixel;
  } columns[] = {{0, 30}, {0.5, 298}, {1, 565}, {1.5, 832}, {2, 1100}, {-1, -505}},
    rows[] = {{50.5, 0}, {50.02, 260}, {50, 271}, {49.98, 282}, {49.5, 542}, {0, 27371}};
  for (const auto& c : columns) EXPECT_EQ(GrHilf::WorldToBmpX(c.world), c.pixel) << c.world;
  for (const auto& r : rows) EXPECT_EQ(GrHilf::WorldToBmpY(r.world), r.pixel) << r.world;
}

TEST_F(GrHilfTest, HalvesRoundToEven) {
  GrHilf::SetWorldLimit(0, 0, 2, 1);
  const struct {
    int32_t x1;
    double x;
    int32_t pixel;
  } cases[] = {
      {5, 1, 2},    // 2.5
      {3, 1, 2},    // 1.5
      {7, 1, 4},    // 3.5
      {5, -1, -2},  // -2.5
  };
  for (const auto& c : cases) {
    GrHilf::SetBmpLimit(0, 0, c.x1, 100);
    EXPECT_EQ(GrHilf::WorldToBmpX(c.x), c.pixel) << c.x1 << " " << c.x;
  }
}

TEST_F(GrHilfTest, PixelsBeyond32BitsRaise) {
  GrHilf::SetWorldLimit(0, 50, 2, 50);  // 1e-10 Hz high
  EXPECT_EQ(GrHilf::WorldToBmpY(50), 542);
  try {
    GrHilf::WorldToBmpY(50.02);
    FAIL() << "no error";
  } catch (const plat::ERangeError& e) {
    EXPECT_EQ(e.Message(), "Fehler bei Bereichsprüfung");
  }
  try {
    GrHilf::WorldToBmpX(1e300);
    FAIL() << "no error";
  } catch (const plat::EInvalidOp& e) {
    EXPECT_EQ(e.Message(), "Ungültige Gleitkommaoperation");
  }
  // A failed line draws nothing and leaves the position.
  TBitmap bmp(1100, 562);
  GrHilf::WMoveTo(bmp, 0, 50);
  EXPECT_THROW(GrHilf::WLineTo(bmp, 2, 0), plat::ERangeError);
  EXPECT_EQ(bmp.Canvas().PenPos().x, 30);
  EXPECT_EQ(bmp.Canvas().PenPos().y, 542);
  EXPECT_EQ(charttest::CountColor(bmp, chart::clWhite), 1100 * 562);
}

TEST_F(GrHilfTest, WorldLinesLeaveTheEndPixel) {
  TBitmap bmp(1100, 562);
  GrHilf::WMoveTo(bmp, 0, 50);
  GrHilf::WLineTo(bmp, 0.5, 50);
  EXPECT_EQ(bmp.Canvas().PenPos().x, 298);
  EXPECT_EQ(bmp.Canvas().PenPos().y, 271);
  EXPECT_EQ(bmp.Pixel(30, 271), chart::clBlack);
  EXPECT_EQ(bmp.Pixel(297, 271), chart::clBlack);
  EXPECT_EQ(bmp.Pixel(298, 271), chart::clWhite);
  EXPECT_EQ(charttest::CountColor(bmp, chart::clBlack), 298 - 30);
}

// The rows at which YGrid from 49.5 Hz in steps of 0.1 Hz draws; the eleventh sum lies
// just above 50.5 and draws nothing.
TEST_F(GrHilfTest, YGridRowsByRepeatedAddition) {
  TBitmap bmp(1100, 562);
  bmp.Canvas().PenColor = chart::clRed;
  bmp.Canvas().PenWidth = 1;
  GrHilf::YGrid(bmp, 49.5, 50.5, 0.1, 0, 2);
  std::vector<int> rows;
  for (int y = 0; y < 562; ++y)
    if (bmp.Pixel(100, y) == chart::clGray) rows.push_back(y);
  EXPECT_EQ(rows, (std::vector<int>{54, 108, 163, 217, 271, 325, 379, 434, 488, 542}));
  EXPECT_EQ(bmp.Pixel(30, 542), chart::clGray);
  EXPECT_EQ(bmp.Pixel(1099, 542), chart::clGray);
  EXPECT_EQ(bmp.Pixel(29, 542), chart::clWhite);
  EXPECT_EQ(bmp.Canvas().PenColor, chart::clRed);
}

TEST_F(GrHilfTest, XGridRunsAtLeastOnce) {
  TBitmap bmp(1100, 562);
  bmp.Canvas().PenWidth = 2;  // the grid keeps the width it finds
  GrHilf::XGrid(bmp, 1, 0, 1, 49.5, 50.5);
  for (int x = 0; x < 1100; ++x) {
    const bool line = x == 564 || x == 565;
    EXPECT_EQ(bmp.Pixel(x, 300), line ? chart::clGray : chart::clWhite) << x;
  }
  EXPECT_EQ(bmp.Canvas().PenColor, chart::clBlack);
  EXPECT_EQ(bmp.Canvas().PenWidth, 2);
}

// A step that cannot move the value on would never end; one line is drawn.
TEST_F(GrHilfTest, GridStepsThatDoNotAdvanceStop) {
  for (double step : {0.0, -1.0, 1e-20}) {
    TBitmap bmp(1100, 562);
    GrHilf::XGrid(bmp, 1, 2, step, 49.5, 50.5);
    EXPECT_EQ(charttest::CountColor(bmp, chart::clGray), 542) << step;
  }
}

// The labels as they should be: each text drawn at its place on a fresh bitmap.
struct Label {
  int x, y;
  const char* text;
};

void ExpectOnly(const TBitmap& bmp, const std::vector<Label>& labels) {
  TBitmap want(bmp.Width(), bmp.Height());
  for (const Label& l : labels) want.Canvas().TextOut(l.x, l.y, l.text);
  EXPECT_EQ(bmp.Pixels(), want.Pixels());
  for (const Label& l : labels) EXPECT_TRUE(TextAt(bmp, l.x, l.y, l.text));
}

TEST_F(GrHilfTest, HourLabelsWrapAtMidnight) {
  GrHilf::SetWorldLimit(0, 49.5, 5, 50.5);
  struct Case {
    int32_t offset;
    std::vector<const char*> texts;
  } cases[] = {
      {22, {"22", "23", "0", "1", "2", "3"}},
      {-2, {"22", "23", "0", "1", "2", "3"}},  // hours of the day also before the offset
      {47, {"23", "0", "1", "2", "3", "4"}},
  };
  for (const Case& c : cases) {
    TBitmap bmp(1100, 562);
    GrHilf::XLabel(bmp, c.offset, 0, 5, 1);
    std::vector<Label> labels;
    for (int i = 0; i < 6; ++i) labels.push_back({GrHilf::WorldToBmpX(i) - 3, 547, c.texts[i]});
    ExpectOnly(bmp, labels);
  }
}

TEST_F(GrHilfTest, HourLabelRoundsHalvesToEven) {
  GrHilf::SetWorldLimit(0, 49.5, 5, 50.5);
  TBitmap bmp(1100, 562);
  GrHilf::XLabel(bmp, 0, 2.5, 3.5, 1);  // 2.5 -> 2, 3.5 -> 4
  ExpectOnly(bmp,
             {{GrHilf::WorldToBmpX(2.5) - 3, 547, "2"}, {GrHilf::WorldToBmpX(3.5) - 3, 547, "4"}});
}

TEST_F(GrHilfTest, ValueLabelsByRepeatedAddition) {
  TBitmap tenth(1100, 562);
  GrHilf::YLabel(tenth, 49.5, 50.5, 0.1, 0);
  ExpectOnly(tenth, {{5, 535, "49.5"},
                     {5, 481, "49.6"},
                     {5, 427, "49.7"},
                     {5, 372, "49.8"},
                     {5, 318, "49.9"},
                     {5, 264, "50"},
                     {5, 210, "50.1"},
                     {5, 156, "50.2"},
                     {5, 101, "50.3"},
                     {5, 47, "50.4"}});
  TBitmap half(1100, 562);
  GrHilf::YLabel(half, 49.5, 50.5, 0.5, 0);
  ExpectOnly(half, {{5, 535, "49.5"}, {5, 264, "50"}, {5, -7, "50.5"}});
  TBitmap shifted(1100, 562);
  GrHilf::YLabel(shifted, 49.5, 49.6, 0.5, -49);
  ExpectOnly(shifted, {{5, 535, "0.5"}});
}

TEST_F(GrHilfTest, ValueLabelsUseTheDecimalSeparator) {
  plat::SetDecimalSeparator(',');
  TBitmap bmp(1100, 562);
  GrHilf::YLabel(bmp, 49.5, 50.5, 0.5, 0);
  plat::SetDecimalSeparator('.');
  ExpectOnly(bmp, {{5, 535, "49,5"}, {5, 264, "50"}, {5, -7, "50,5"}});
}

TEST_F(GrHilfTest, LabelGridsDrawTwoPixelBlackLinesOverTheWholeWindow) {
  TBitmap bmp(1100, 562);
  bmp.Canvas().PenColor = chart::clRed;
  GrHilf::YLabelGrid(bmp, 50, 50.2, 0.5, 0);  // the line spans the window, not 50 .. 50.2
  TBitmap want(1100, 562);
  want.Canvas().PenWidth = 2;
  want.Canvas().MoveTo(30, 271);
  want.Canvas().LineTo(1100, 271);
  want.Canvas().TextOut(5, 264, "50");
  EXPECT_EQ(bmp.Pixels(), want.Pixels());
  EXPECT_EQ(bmp.Pixel(30, 270), chart::clBlack);
  EXPECT_EQ(bmp.Pixel(1099, 271), chart::clBlack);

  TBitmap x(1100, 562);
  GrHilf::XLabelGrid(x, 14, 1, 1.5, 5);
  TBitmap wantX(1100, 562);
  wantX.Canvas().PenWidth = 2;
  wantX.Canvas().MoveTo(565, 542);
  wantX.Canvas().LineTo(565, 0);
  wantX.Canvas().TextOut(562, 547, "15");
  EXPECT_EQ(x.Pixels(), wantX.Pixels());
  EXPECT_EQ(x.Pixel(564, 1), chart::clBlack);
  EXPECT_EQ(x.Pixel(565, 542), chart::clBlack);
  EXPECT_EQ(x.Pixel(565, 0), chart::clWhite);
}

TEST_F(GrHilfTest, LabelsRestoreThePen) {
  TBitmap bmp(1100, 562);
  auto& c = bmp.Canvas();
  c.PenColor = chart::clRed;
  c.PenWidth = 1;
  GrHilf::XLabelGrid(bmp, 0, 0, 2, 1);
  GrHilf::XLabel(bmp, 0, 0, 2, 1);
  GrHilf::YLabelGrid(bmp, 49.5, 50.5, 0.5, 0);
  GrHilf::YLabel(bmp, 49.5, 50.5, 0.5, 0);
  EXPECT_EQ(c.PenColor, chart::clRed);
  EXPECT_EQ(c.PenWidth, 1);
  // Also when the labels end with an error.
  GrHilf::SetWorldLimit(0, 50, 2, 50);
  EXPECT_THROW(GrHilf::YLabelGrid(bmp, 50, 51, 0.5, 0), plat::ERangeError);
  EXPECT_EQ(c.PenColor, chart::clRed);
  EXPECT_EQ(c.PenWidth, 1);
}

TEST_F(GrHilfTest, LabelsWithStartBeyondEndOnlyComplain) {
  const std::string xMsg = "XLabel: XMin>XMax\nAchse kann nicht beschriftet werden!";
  const std::string yMsg = "YLabel: YMin>YMax\nAchse kann nicht beschriftet werden!";
  TBitmap bmp(1100, 562);
  bmp.Canvas().PenColor = chart::clRed;
  GrHilf::XLabelGrid(bmp, 0, 2, 1, 1);
  GrHilf::XLabel(bmp, 0, 2, 1, 1);
  GrHilf::YLabelGrid(bmp, 50.5, 49.5, 0.1, 0);
  GrHilf::YLabel(bmp, 50.5, 49.5, 0.1, 0);
  EXPECT_EQ(messages, (std::vector<std::string>{xMsg, xMsg, yMsg, yMsg}));
  EXPECT_EQ(charttest::CountColor(bmp, chart::clWhite), 1100 * 562);
  EXPECT_EQ(bmp.Canvas().PenColor, chart::clRed);
}

// Grid lines drawn the plain way, one for every value of the repeated addition.
void EveryGridValue(TBitmap& bmp, bool vertical, double from, double to, double step) {
  const auto& s = GrHilf::State();
  bmp.Canvas().PenColor = chart::clGray;
  double v = from;
  do {
    if (vertical) {
      GrHilf::WMoveTo(bmp, v, s.WYMin);
      GrHilf::WLineTo(bmp, v, s.WYMax);
    } else {
      GrHilf::WMoveTo(bmp, s.WXMin, v);
      GrHilf::WLineTo(bmp, s.WXMax, v);
    }
    v += step;
  } while (v <= to);
  bmp.Canvas().PenColor = chart::clBlack;
}

// Where grid values crowd onto the same pixel, each pixel gets one line, and the picture
// is the one that a line for every value gives.
TEST_F(GrHilfTest, CrowdedGridsDrawOneLinePerPixel) {
  const struct {
    const char* what;
    int width, height;  // of the bitmap; the chart leaves 30 columns and 20 rows
    double xMax, yMin, yMax, step;
    bool vertical;
    uint64_t lines;
  } cases[] = {
      {"ordinary rows", 1100, 562, 2, 49.5, 50.5, 0.1, false, 10},
      {"ordinary columns", 1100, 562, 50, 49.5, 50.5, 1, true, 51},
      {"rows two values apiece", 200, 25, 2, 49.5, 50.5, 0.1, false, 6},
      {"columns a few hours apiece", 40, 100, 50, 49.5, 50.5, 1, true, 11},
      {"just over a row per step", 100, 34, 2, 49.5, 50.5, 0.1, false, 10},
      {"just under a row per step", 100, 29, 2, 49.5, 50.5, 0.1, false, 9},
      {"tens of thousands of steps", 300, 100, 2, 0, 1000, 0.1, false, 81},
  };
  for (const auto& c : cases) {
    GrHilf::SetWorldLimit(0, c.yMin, c.xMax, c.yMax);
    GrHilf::SetBmpLimit(30, 0, c.width, c.height - 20);
    TBitmap bmp(c.width, c.height), want(c.width, c.height);
    if (c.vertical) {
      GrHilf::XGrid(bmp, 0, c.xMax, c.step, c.yMin, c.yMax);
      EveryGridValue(want, true, 0, c.xMax, c.step);
    } else {
      GrHilf::YGrid(bmp, c.yMin, c.yMax, c.step, 0, c.xMax);
      EveryGridValue(want, false, c.yMin, c.yMax, c.step);
    }
    EXPECT_EQ(bmp.Canvas().LinesDrawn(), c.lines) << c.what;
    EXPECT_EQ(bmp.Pixels(), want.Pixels()) << c.what;
  }
}

// Ranges of millions (or 10^16) of steps, as a settings file can ask for: every helper
// draws at most one line and one label per pixel of its axis, and a crowded axis has one
// on each of them.
TEST_F(GrHilfTest, HugeRangesDrawNoMoreThanTheAxisHasPixels) {
  const struct { double yMin, yMax; } ranges[] = {{0, 1000}, {-1e6, 1e6}, {-1e15, 1e15}};
  const uint64_t rows = 542 + 1, columns = 1100 - 30 + 1;
  for (const auto& r : ranges) {
    GrHilf::SetWorldLimit(0, r.yMin, 2, r.yMax);
    const std::string what = std::to_string(r.yMin) + " .. " + std::to_string(r.yMax);
    TBitmap grid(1100, 562);
    GrHilf::YGrid(grid, r.yMin, r.yMax, 0.1, 0, 2);
    ASSERT_EQ(grid.Canvas().LinesDrawn(), rows) << what;  // not millions more to come
    for (int y = 0; y <= 542; ++y) ASSERT_EQ(grid.Pixel(100, y), chart::clGray) << what << " " << y;

    TBitmap labels(1100, 562);
    GrHilf::YLabelGrid(labels, r.yMin, r.yMax, 0.5, 0);
    GrHilf::YLabel(labels, r.yMin, r.yMax, 0.1, 0);
    EXPECT_EQ(labels.Canvas().LinesDrawn(), rows) << what;
    EXPECT_EQ(labels.Canvas().TextsDrawn(), 2 * rows) << what;
  }
  // Hours a millionth apart.
  TBitmap hours(1100, 562);
  GrHilf::XGrid(hours, 0, 2, 1e-6, 49.5, 50.5);
  GrHilf::XLabelGrid(hours, 0, 0, 2, 1e-6);
  GrHilf::XLabel(hours, 0, 0, 2, 1e-6);
  EXPECT_EQ(hours.Canvas().LinesDrawn(), 2 * columns);
  EXPECT_EQ(hours.Canvas().TextsDrawn(), 2 * columns);
}

// Value labels written the plain way, one for every value of the repeated addition.
void EveryValueLabel(TBitmap& bmp, double from, double to, double step) {
  double v = from;
  do {
    bmp.Canvas().TextOut(GrHilf::WorldToBmpX(0) - 25, GrHilf::WorldToBmpY(v) - 7,
                         plat::FormatGeneral(v));
    v += step;
  } while (v <= to);
}

// On a crowded axis the label that stays at a pixel is the last one there: the picture
// is the one that writing every value over the one before gives. (Over millions of
// steps the sums would drift apart from the jumps, and some texts with them.)
TEST_F(GrHilfTest, CrowdedLabelsLookAsIfEveryValueWereWritten) {
  const struct {
    double yMin, yMax, step;
    int height;
    uint64_t labels;
  } cases[] = {{49.5, 50.5, 0.1, 562, 10}, {49.5, 50.5, 0.1, 25, 6}, {0, 10, 0.1, 80, 61}};
  for (const auto& c : cases) {
    GrHilf::SetWorldLimit(0, c.yMin, 2, c.yMax);
    GrHilf::SetBmpLimit(30, 0, 1100, c.height - 20);
    TBitmap bmp(1100, c.height), want(1100, c.height);
    GrHilf::YLabel(bmp, c.yMin, c.yMax, c.step, 0);
    EveryValueLabel(want, c.yMin, c.yMax, c.step);
    EXPECT_EQ(bmp.Canvas().TextsDrawn(), c.labels) << c.yMin << " .. " << c.yMax;
    EXPECT_EQ(bmp.Pixels(), want.Pixels()) << c.yMin << " .. " << c.yMax << " by " << c.step;
  }
}

}  // namespace

namespace {

// The mapping as the run time's checked operations give it, for comparison.
int32_t CheckedPixel(double x) {
  const GrHilf::GrHilfState& s = GrHilf::State();
  const double q = plat::ToDouble(plat::Divide(static_cast<plat::Extended>(x) - s.WXMin,
                                               static_cast<plat::Extended>(s.WXMax) - s.WXMin));
  return plat::RoundInt32(s.X0 + static_cast<plat::Extended>(s.X1 - s.X0) * q);
}

// Every data point is mapped as the checked operations map it: the same pixel or the
// same error, also where the pixel leaves 32 bits or the fraction grows huge.
TEST_F(GrHilfTest, QuickMappingGivesTheCheckedPixel) {
  GrHilf::SetWorldLimit(0, 0, 1, 1);
  GrHilf::SetBmpLimit(0, 0, 1024, 100);  // x / 1024 is exact: halves stay halves
  std::vector<double> xs = {1e-300, -1e-300};
  for (int k = -6; k <= 6; ++k) xs.push_back((k + 0.5) / 1024);
  for (double pixel : {1073741823.0, 1073741824.0, 1073741824.5, 2147483647.0, 2147483647.5,
                       2147483648.0, -2147483648.0, -2147483648.5, -2147483649.0})
    for (double d : {-0.5, 0.0, 0.5}) xs.push_back((pixel + d) / 1024);
  for (double q : {1e15, 1e16, 9.2e15}) xs.push_back(q), xs.push_back(-q);
  uint64_t seed = 7;
  for (int i = 0; i < 20000; ++i) {  // fractions over many magnitudes
    seed = seed * 6364136223846793005u + 1442695040888963407u;
    const double unit = double(seed >> 11) / double(uint64_t(1) << 53);
    xs.push_back((unit - 0.5) * std::pow(10.0, i % 14 - 4));
  }
  for (double x : xs) {
    std::string want, got;
    int32_t wantPixel = 0, gotPixel = 0;
    try {
      wantPixel = CheckedPixel(x);
    } catch (const plat::Exception& e) {
      want = e.Message();
    }
    try {
      gotPixel = GrHilf::WorldToBmpX(x);
    } catch (const plat::Exception& e) {
      got = e.Message();
    }
    ASSERT_EQ(got, want) << x;
    ASSERT_EQ(gotPixel, wantPixel) << x;
  }
}

}  // namespace

// A chart drawn on another thread (a web page's image) leaves this thread's window and
// rectangle as they were.
TEST_F(GrHilfTest, EachThreadHasItsOwnWindow) {
  int32_t otherX = 0;
  std::thread other([&] {
    GrHilf::SetWorldLimit(0, 49.5, 24, 50.5);
    GrHilf::SetBmpLimit(30, 0, 1100, 542);
    otherX = GrHilf::WorldToBmpX(12);
  });
  other.join();
  EXPECT_EQ(otherX, 565);
  EXPECT_EQ(GrHilf::WorldToBmpX(1), 565);
  EXPECT_EQ(GrHilf::State().WXMax, 2);
}

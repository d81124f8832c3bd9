/*
 * Draws chart frames with SetValues and checks the picture, the pen left for the data curve and
 * the complaints shown to the user. Each call puts a new bitmap into the fixture's frame and sets
 * the window and rectangle in GrHilf's state, so a later WorldToBmpX or WLineTo refers to the
 * chart drawn last. Expected pictures come from two sources: the same parts drawn by hand on a
 * canvas, and a stored file. Further tests cover reversed and empty value ranges, images too small
 * for the margins and the hour lines of longer charts.
 */
#include "chart/chartframe.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "chart/bmpfile.h"
#include "chart/grhilf.h"
#include "platform/errors.h"
#include "platform/numtext.h"
#include "tests/chart/testsupport.h"

using chart::TBitmap;
using chart::TColor;
using charttest::TextAt;

namespace {

const std::string kYLabelMessage = "YLabel: YMin>YMax\nAchse kann nicht beschriftet werden!";

class ChartFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetDecimalSeparator('.');
    s.XMax = 2;
    s.YMin = 49.5;
    s.YMax = 50.5;
    s.StartHour = 14;
  }
  charttest::DialogsScope scope;
  // Refers into scope, which must therefore be declared before it.
  std::vector<std::string>& messages = scope.dialogs.messages;
  // The values a chart is drawn from, and the chart.
  chart::ChartRange s{0, 0, 0, 0, 0};
  std::unique_ptr<TBitmap> frame;
};

// The worked example as its parts are listed, drawn one by one with the canvas.
std::unique_ptr<TBitmap> ExpectedWorkedExample() {
  // The plot spans columns 30 to 1100 and rows 0 to 542, so one hour is 535 columns wide and 0.1
  // Hz is 54.2 rows high.
  auto bmp = std::make_unique<TBitmap>(1100, 562);
  auto& c = bmp->Canvas();
  auto line = [&c](TColor color, int width, int x0, int y0, int x1, int y1) {
    c.PenColor = color;
    c.PenWidth = width;
    c.MoveTo(x0, y0);
    // LineTo leaves out the end pixel, so a line drawn up to row 0 paints row 1 last.
    c.LineTo(x1, y1);
  };
  for (int x : {30, 565, 1100}) line(chart::clGray, 1, x, 542, x, 0);
  // Each row is 542 less a multiple of 54.2, rounded: 487.8 gives 488 and 433.6 gives 434. Row 0
  // is absent because adding 0.1 ten times to 49.5 ends just above 50.5.
  const int tenthRows[] = {542, 488, 434, 379, 325, 271, 217, 163, 108, 54};
  for (int y : tenthRows) line(chart::clGray, 1, 30, y, 1100, y);
  const struct {
    int row;
    const char* text;
  } halves[] = {{542, "49.5"}, {271, "50"}, {0, "50.5"}};
  for (const auto& h : halves) {
    // A pen of width 2 covers the given row and the one above it, here 541 and 542 for the lowest
    // line.
    line(chart::clBlack, 2, 30, h.row, 1100, h.row);
    c.TextOut(5, h.row - 7, h.text);
  }
  const char* tenths[] = {"49.5", "49.6", "49.7", "49.8", "49.9",
                          "50",   "50.1", "50.2", "50.3", "50.4"};
  for (int i = 0; i < 10; ++i) c.TextOut(5, tenthRows[i] - 7, tenths[i]);
  // The order matters from here on: the axis is drawn after the value labels and cuts through
  // them, and the green lines further down cross the axis.
  line(chart::clBlack, 2, 30, 542, 30, 0);
  c.TextOut(27, 547, "14");
  c.TextOut(562, 547, "15");
  c.TextOut(1097, 547, "16");
  // The tolerance lines lie at 50.02 and 49.98 Hz: 0.48 x 542 = 260.16 gives row 260, and 0.52 x
  // 542 = 281.84 gives row 282.
  line(chart::clGreen, 1, 30, 260, 1100, 260);
  line(chart::clGreen, 1, 30, 282, 1100, 282);
  return bmp;
}

TEST_F(ChartFrameTest, WorkedExample) {
  chart::SetValues(frame, s, 1100, 562);
  ASSERT_TRUE(frame);
  const TBitmap& bmp = *frame;
  EXPECT_EQ(bmp.Width(), 1100);
  EXPECT_EQ(bmp.Height(), 562);
  EXPECT_TRUE(messages.empty());

  const auto& g = GrHilf::State();
  EXPECT_EQ(g.X0, 30);
  EXPECT_EQ(g.Y0, 0);
  EXPECT_EQ(g.X1, 1100);
  EXPECT_EQ(g.Y1, 542);
  EXPECT_EQ(g.WXMin, 0);
  EXPECT_EQ(g.WXMax, 2);
  EXPECT_EQ(g.WYMin, 49.5);
  EXPECT_EQ(g.WYMax, 50.5);

  EXPECT_EQ(bmp.Pixels(), ExpectedWorkedExample()->Pixels());

  // A few pixels by name.
  const struct {
    int x, y;
    TColor color;
  } pixels[] = {
      {565, 100, chart::clGray},  {565, 1, chart::clGray},     {565, 0, chart::clBlack},
      {700, 488, chart::clGray},  {700, 54, chart::clGray},    {700, 53, chart::clWhite},
      {700, 541, chart::clBlack}, {700, 542, chart::clBlack},  {700, 543, chart::clWhite},
      {700, 270, chart::clBlack}, {700, 272, chart::clWhite},  {29, 100, chart::clBlack},
      {30, 1, chart::clBlack},    {31, 100, chart::clWhite},   {30, 260, chart::clGreen},
      {29, 260, chart::clBlack},  {1099, 282, chart::clGreen}, {700, 261, chart::clWhite},
  };
  // Pixel (565, 0) is black although an hour line runs there: the grey line stops at row 1, and
  // the heavy line at 50.5 covers row 0.
  for (const auto& p : pixels) EXPECT_EQ(bmp.Pixel(p.x, p.y), p.color) << p.x << "," << p.y;
  // Labels at their corners; Y labels are crossed by the axis from column 29 on.
  EXPECT_TRUE(TextAt(bmp, 5, 535, "49.5", 29));
  EXPECT_TRUE(TextAt(bmp, 5, 264, "50", 29));
  // The top label starts seven rows above the image, so only its lower part can be seen.
  EXPECT_TRUE(TextAt(bmp, 5, -7, "50.5", 29));
  EXPECT_TRUE(TextAt(bmp, 5, 47, "50.4", 29));
  EXPECT_TRUE(TextAt(bmp, 27, 547, "14"));
  EXPECT_TRUE(TextAt(bmp, 562, 547, "15"));
  EXPECT_TRUE(TextAt(bmp, 1097, 547, "16"));

  const auto& c = bmp.Canvas();
  EXPECT_EQ(c.PenPos().x, 30);
  // The pen rests at the world point (0, 0). Zero Hz lies 50.5 x 542 = 27371 rows down, far below
  // the image.
  EXPECT_EQ(c.PenPos().y, 27371);
  EXPECT_EQ(c.PenColor, chart::clRed);
  EXPECT_EQ(c.PenWidth, 1);
}

TEST_F(ChartFrameTest, RebuildDiscardsThePlottedData) {
  chart::SetValues(frame, s, 1100, 562);
  const std::vector<uint8_t> first = frame->Pixels();
  GrHilf::WLineTo(*frame, 1, 50);
  // Without a visible change here, the equality below would prove nothing.
  ASSERT_NE(frame->Pixels(), first);
  chart::SetValues(frame, s, 1100, 562);
  EXPECT_EQ(frame->Pixels(), first);
}

TEST_F(ChartFrameTest, HourLabelsAcrossMidnight) {
  s.StartHour = 22;
  s.XMax = 5;
  chart::SetValues(frame, s, 1100, 562);
  const char* hours[] = {"22", "23", "0", "1", "2", "3"};
  for (int i = 0; i < 6; ++i)
    EXPECT_TRUE(TextAt(*frame, GrHilf::WorldToBmpX(i) - 3, 547, hours[i])) << hours[i];
}

TEST_F(ChartFrameTest, ReversedYRangeComplainsTwiceAndDrawsTheRest) {
  s.YMin = 50.5;
  s.YMax = 49.5;
  chart::SetValues(frame, s, 1100, 562);
  // The heavy lines with their labels and the finer value labels are separate steps, and each
  // complains once.
  EXPECT_EQ(messages, (std::vector<std::string>{kYLabelMessage, kYLabelMessage}));
  const TBitmap& bmp = *frame;
  // One grey line at YMin, no value labels or lines, the mirrored tolerance lines.
  std::vector<int> rows;
  for (int y = 0; y < 562; ++y)
    if (bmp.Pixel(700, y) != chart::clWhite) rows.push_back(y);
  // Column 700 lies between the hour lines at 565 and 1100, so only horizontal lines cross it. The
  // window is upside down, so 50.02 falls on row 282 and 49.98 on row 260.
  EXPECT_EQ(rows, (std::vector<int>{260, 282, 542}));
  EXPECT_EQ(bmp.Pixel(700, 542), chart::clGray);
  EXPECT_TRUE(TextAt(bmp, 27, 547, "14"));
  EXPECT_EQ(bmp.Pixel(15, 100), chart::clWhite);
  EXPECT_EQ(bmp.Canvas().PenColor, chart::clRed);
}

TEST_F(ChartFrameTest, EmptyYRangeStopsAtTheFirstToleranceLine) {
  // This smaller chart comes first so that the width of 1100 checked below shows the new bitmap
  // was already in place when the error came.
  chart::SetValues(frame, s, 300, 200);
  // An empty range is widened to 1e-10. The line at 50.02 then lies 0.02 / 1e-10 x 542, about
  // 1.1e11 rows, away, which no 32-bit pixel can hold.
  s.YMin = s.YMax = 50;
  try {
    chart::SetValues(frame, s, 1100, 562);
    FAIL() << "no error";
  } catch (const plat::ERangeError& e) {
    EXPECT_EQ(e.Message(), "Fehler bei Bereichsprüfung");
  }
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->Width(), 1100);
  const TBitmap& bmp = *frame;
  // The green pen is already set, so the error comes from placing the line and not from an earlier
  // step.
  EXPECT_EQ(bmp.Canvas().PenColor, chart::clGreen);
  EXPECT_EQ(bmp.Canvas().PenWidth, 1);
  // Grid, labels and axes are there; no green yet.
  EXPECT_TRUE(TextAt(bmp, 27, 547, "14"));
  EXPECT_TRUE(TextAt(bmp, 5, 535, "50", 29));
  EXPECT_EQ(bmp.Pixel(700, 542), chart::clBlack);
  EXPECT_EQ(charttest::CountColor(bmp, chart::clGreen), 0);
  EXPECT_TRUE(messages.empty());
}

// The rectangle runs from (30, 0) to (width, height - 20). At 20 x 15 that gives X1 = 20 and Y1 =
// -5, both too small; they are repaired to 31 and 1. The size 31 x 21 is the smallest that needs
// no repair.
TEST_F(ChartFrameTest, TinyImagesRepairTheRectangle) {
  const std::string x1Less = "Fehler in SetBmpLimit\nBitmap: X1 ist kleiner X0";
  const std::string y1Less = "Fehler in SetBmpLimit\nBitmap: Y1 ist kleiner Y0";
  const std::string xEqual = "Fehler in SetBmpLimit\nBitmap: X0 = X1";
  const std::string yEqual = "Fehler in SetBmpLimit\nBitmap: Y0 = Y1";
  const struct {
    int w, h;
    std::vector<std::string> messages;
  } cases[] = {
      {20, 15, {x1Less, y1Less}},
      {30, 20, {xEqual, yEqual}},
      {31, 21, {}},
      {0, 0, {x1Less, y1Less}},
  };
  for (const auto& c : cases) {
    messages.clear();
    chart::SetValues(frame, s, c.w, c.h);
    EXPECT_EQ(messages, c.messages) << c.w << "x" << c.h;
    EXPECT_EQ(frame->Width(), c.w);
    EXPECT_GT(GrHilf::State().X1, GrHilf::State().X0);
    EXPECT_GT(GrHilf::State().Y1, GrHilf::State().Y0);
  }
}

// A whole frame with a data curve and a caption against the committed file, so that any
// drift in drawing shows. TAVROLIN_UPDATE_GOLDEN=1 writes the file anew.
TEST_F(ChartFrameTest, GoldenChart) {
  // The pen is left far below the image, so the first data point below draws a steep line up from
  // the lower edge.
  chart::SetValues(frame, s, 1100, 562);
  TBitmap& bmp = *frame;
  // A wavering curve, a gap, a jump far off the frame and back, all drawn in red.
  GrHilf::WLineTo(bmp, 0.05, 50.01);
  for (int i = 1; i <= 300; ++i) {
    const double x = 0.05 + i * 0.004;
    // 37 and 23 share no factor, so the remainder runs through 0 to 22 and the curve stays within
    // 0.03 of 50 Hz. From point 151 on it lies 0.2 higher.
    const double y = 50 + 0.03 * ((i * 37) % 23 - 11) / 11.0 + (i > 150 ? 0.2 : 0);
    GrHilf::WLineTo(bmp, x, y);
  }
  // 48 Hz maps to row 1355 and 52 Hz to row -813, so these lines leave the image at the bottom and
  // at the top and have to be clipped.
  GrHilf::WLineTo(bmp, 1.4, 48.0);
  GrHilf::WLineTo(bmp, 1.45, 52.0);
  GrHilf::WMoveTo(bmp, 1.5, 49.7);
  GrHilf::WLineTo(bmp, 1.99, 49.9);
  // The literal is split before the last letter because a hex escape takes in every hex digit that
  // follows, and "e" is one.
  bmp.Canvas().TextOut(32, 5,
                       "Datum: 05.03.2024 Gr\xC3\xBC\xC3\x9F"
                       "e");

  const std::string golden = std::string(TAVROLIN_CHART_GOLDEN_DIR) + "/worked_example.bmp";
  const std::vector<uint8_t> bytes = chart::EncodeBmp4(bmp);
  const char* update = std::getenv("TAVROLIN_UPDATE_GOLDEN");
  // Unset, empty and "0" all mean compare. An updating run ends as skipped, so it can't pass for a
  // successful comparison.
  if (update && *update && std::string(update) != "0") {
    chart::SaveBmpFile(bmp, golden);
    GTEST_SKIP() << "wrote " << golden;
  }
  std::ifstream in(golden, std::ios::binary);
  ASSERT_TRUE(in) << golden << " missing; run with TAVROLIN_UPDATE_GOLDEN=1";
  const std::vector<uint8_t> want((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  // Equal sizes are needed before the loop, which uses one index for both vectors.
  ASSERT_EQ(bytes.size(), want.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == want[i]) continue;
    // Turns the byte offset into a pixel. A byte holds two pixels, a row takes 550 bytes padded to
    // 552, and the bottom row is stored first: offset 1104 is the start of row 559. A difference
    // in the header counts as offset 0.
    const size_t k = i < chart::kBmpHeaderSize ? 0 : i - chart::kBmpHeaderSize;
    FAIL() << "byte " << i << " differs: near pixel (" << k % 552 * 2 << ", " << 561 - k / 552
           << ")";
  }
}

}  // namespace

namespace {

TEST_F(ChartFrameTest, HeavyHourLinesEveryFiveHours) {
  s.XMax = 10;
  chart::SetValues(frame, s, 1100, 562);
  for (int hour = 0; hour <= 10; ++hour) {
    // Hour 10 falls on column 1100, one past the last column. The heavy line is two pixels wide,
    // so its left half at 1099 is checked instead. Row 300 is free of horizontal lines.
    const int x = GrHilf::WorldToBmpX(hour) + (hour == 10 ? -1 : 0);
    const TColor expected = hour % 5 == 0 ? chart::clBlack : chart::clGray;
    EXPECT_EQ(frame->Pixel(x, 300), expected) << "hour " << hour;
  }
}

}  // namespace

// The empty chart: a fresh white bitmap with grid, axis lines, hour and frequency labels
// and the two tolerance lines, with the plot helper set to its world window.
#pragma once

#include <cstdint>
#include <memory>

#include "chart/canvas.h"

namespace chart {

// Pixel layout: 30 columns left of the chart for the frequency labels, 20 rows below it
// for the hour labels.
inline constexpr int kLeftMargin = 30;
inline constexpr int kBottomMargin = 20;

// What a chart shows: XMin..XMax hours (X = 0 is the whole hour StartHour) and
// YMin..YMax Hz.
struct ChartRange {
  double XMin = 0, XMax = 0;
  double YMin = 0, YMax = 0;
  int32_t StartHour = 0;
};

// Replaces `bmp` by a new chart of imageWidth x imageHeight pixels (the image control's
// size) over the range. Afterwards the drawing position is world (0, 0) and the pen is
// red, 1 pixel wide. A range error while drawing (an empty Y range) propagates, leaving
// the new bitmap as far as it was drawn.
void SetValues(std::unique_ptr<TBitmap>& bmp, const ChartRange& range, int imageWidth,
               int imageHeight);

}  // namespace chart

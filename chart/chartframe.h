// The empty chart: a fresh white bitmap with grid, axis lines, hour and frequency labels
// and the two tolerance lines, with the plot helper set to its world window.
#pragma once

#include "app/recorderstate.h"

namespace chart {

// Pixel layout: 30 columns left of the chart for the frequency labels, 20 rows below it
// for the hour labels.
inline constexpr int kLeftMargin = 30;
inline constexpr int kBottomMargin = 20;

// Replaces s.ChartBmp by a new chart of imageWidth x imageHeight pixels (the image
// control's size) over 0..s.XMax hours and s.YMin..s.YMax Hz, labelled from s.StartHour.
// Afterwards the drawing position is world (0, 0) and the pen is red, 1 pixel wide.
// A range error while drawing (an empty Y range) propagates, leaving the new bitmap as
// far as it was drawn.
void SetValues(RecorderState& s, int imageWidth, int imageHeight);

}  // namespace chart

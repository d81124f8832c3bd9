// The recorder state: the chart and the values that live recording and replay share.
// Both draw onto the one chart and gate against the one previous value, so a replay
// during a recording continues the same curve rules. Only the main thread touches it.
#pragma once

#include <cstdint>
#include <memory>

#include "chart/canvas.h"
#include "chart/chartframe.h"
#include "platform/datetime.h"

struct RecorderState {
  std::unique_ptr<chart::TBitmap> ChartBmp;  // the off-screen chart
  bool ChartBmpExists = false;
  double XValue = 0;              // hours from the chart's left edge
  plat::TDateTime StartDate = 0;  // date of the recording start
  plat::TDateTime StartTime = 0;  // time of day of the recording start
  double XMin = 0, XMax = 0;      // chart's edges in hours
  double YMin = 0, YMax = 0;      // chart's edges in Hz
  int32_t StartHour = 0;          // whole hour at X = 0
  double Frequency = 0;           // latest decoded frequency, Hz
  double PrevFrequency = 0;       // frequency of the previously decoded line; never reset
  bool PenUp = false;             // the next accepted point starts a new line

  chart::ChartRange Range() const { return {XMin, XMax, YMin, YMax, StartHour}; }
};

// Replaces the chart by a fresh empty one of the given size (the shown image's), over
// 0..XMax hours labelled from StartHour. A drawing error propagates, leaving the new
// chart as far as it was drawn.
inline void NewChart(RecorderState& s, int width, int height) {
  s.XMin = 0;
  s.ChartBmpExists = true;
  chart::SetValues(s.ChartBmp, s.Range(), width, height);
}

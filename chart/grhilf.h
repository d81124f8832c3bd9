// The plot helper: maps world coordinates (hours to the right, Hz upwards) onto the pixel
// rectangle of the current chart and draws in world units. There is one world window and
// one pixel rectangle for each thread (the window draws on one); every caller on it shares
// them, and no instance is needed to call the operations.
#pragma once

#include <cstdint>

#include "chart/canvas.h"

namespace GrHilf {

struct GrHilfState {
  double WXMin = 0;  // world X at pixel column X0 (left edge)
  double WYMin = 0;  // world Y at pixel row Y1 (bottom edge)
  double WXMax = 0;  // world X at pixel column X1 (right edge)
  double WYMax = 0;  // world Y at pixel row Y0 (top edge)
  int32_t X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
};

// The module state, for callers that need to read it (and tests that set it up).
GrHilfState& State();

// Lower-left world corner first, then the upper-right one. A window narrower than 1e-10
// in either direction is widened to 1e-10; a reversed window mirrors the mapping.
void SetWorldLimit(double XMin, double YMin, double XMax, double YMax);
// Top-left pixel corner first, then the bottom-right one. An empty or reversed rectangle
// is announced in a message box and repaired, so that X1 > X0 and Y1 > Y0 afterwards.
void SetBmpLimit(int32_t X0, int32_t Y0, int32_t X1, int32_t Y1);

// Nearest pixel, halves to even. plat::ERangeError when it does not fit 32 bits,
// plat::EInvalidOp beyond 64 bits.
int32_t WorldToBmpX(double x);
int32_t WorldToBmpY(double y);

void WMoveTo(chart::TBitmap& Bmp, double X, double Y);
// A line with the canvas's pen; the end pixel is not painted.
void WLineTo(chart::TBitmap& Bmp, double X, double Y);

// Grey lines at XFrom, XFrom + XStep, ... while not beyond XTo (at least the first one),
// each from YFrom to YTo. The pen colour is restored afterwards.
//
// Grids and labels draw at most once per pixel of their axis: where several values fall
// on one pixel, only the last of them is drawn (the picture stays the same), so a range
// of millions of steps costs no more than the axis has pixels.
void XGrid(chart::TBitmap& Bmp, double XFrom, double XTo, double XStep, double YFrom, double YTo);
void YGrid(chart::TBitmap& Bmp, double YFrom, double YTo, double YStep, double XFrom, double XTo);

// Hour labels (HourOffset + x, as the hour of the day 0..23) below the bottom edge; the
// Grid variant also draws a black 2-pixel line over the full height of the world window.
// XFrom > XTo: a message box, nothing drawn. The pen is restored afterwards.
void XLabelGrid(chart::TBitmap& Bmp, int32_t HourOffset, double XFrom, double XTo, double XStep);
void XLabel(chart::TBitmap& Bmp, int32_t HourOffset, double XFrom, double XTo, double XStep);

// Value labels (y + ValueOffset) left of the left edge; the Grid variant also draws a
// black 2-pixel line over the full width of the world window.
void YLabelGrid(chart::TBitmap& Bmp, double YFrom, double YTo, double YStep, double ValueOffset);
void YLabel(chart::TBitmap& Bmp, double YFrom, double YTo, double YStep, double ValueOffset);

}  // namespace GrHilf

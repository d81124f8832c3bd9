#include "chart/chartframe.h"

#include <algorithm>
#include <memory>

#include "chart/grhilf.h"

namespace chart {

void SetValues(RecorderState& s, int imageWidth, int imageHeight) {
  s.XMin = 0;
  s.ChartBmp.reset();  // the old chart goes before the new one is allocated
  s.ChartBmp = std::make_unique<TBitmap>(std::max(imageWidth, 0), std::max(imageHeight, 0));
  s.ChartBmpExists = true;
  TBitmap& bmp = *s.ChartBmp;

  GrHilf::SetWorldLimit(s.XMin, s.YMin, s.XMax, s.YMax);
  GrHilf::SetBmpLimit(kLeftMargin, 0, bmp.Width(), bmp.Height() - kBottomMargin);
  GrHilf::XGrid(bmp, s.XMin, s.XMax, 1, s.YMin, s.YMax);
  GrHilf::YGrid(bmp, s.YMin, s.YMax, 0.1, s.XMin, s.XMax);
  GrHilf::YLabelGrid(bmp, s.YMin, s.YMax, 0.5, 0);
  GrHilf::YLabel(bmp, s.YMin, s.YMax, 0.1, 0);
  GrHilf::XLabelGrid(bmp, s.StartHour, s.XMin, s.XMax, 5);
  GrHilf::XLabel(bmp, s.StartHour, s.XMin, s.XMax, 1);

  // Tolerance lines at 50 Hz +- 0.02 Hz.
  bmp.Canvas().PenColor = clGreen;
  GrHilf::WMoveTo(bmp, s.XMin, 50.02);
  GrHilf::WLineTo(bmp, s.XMax, 50.02);
  GrHilf::WMoveTo(bmp, s.XMin, 49.98);
  GrHilf::WLineTo(bmp, s.XMax, 49.98);

  // Ready for the data curve.
  GrHilf::WMoveTo(bmp, 0, 0);
  bmp.Canvas().PenColor = clRed;
}

}  // namespace chart

#include "chart/chartframe.h"

#include <algorithm>

#include "chart/grhilf.h"

namespace chart {

void SetValues(std::unique_ptr<TBitmap>& chart, const ChartRange& r, int imageWidth,
               int imageHeight) {
  chart.reset();  // the old chart goes before the new one is allocated
  chart = std::make_unique<TBitmap>(std::max(imageWidth, 0), std::max(imageHeight, 0));
  TBitmap& bmp = *chart;

  GrHilf::SetWorldLimit(r.XMin, r.YMin, r.XMax, r.YMax);
  GrHilf::SetBmpLimit(kLeftMargin, 0, bmp.Width(), bmp.Height() - kBottomMargin);
  GrHilf::XGrid(bmp, r.XMin, r.XMax, 1, r.YMin, r.YMax);
  GrHilf::YGrid(bmp, r.YMin, r.YMax, 0.1, r.XMin, r.XMax);
  GrHilf::YLabelGrid(bmp, r.YMin, r.YMax, 0.5, 0);
  GrHilf::YLabel(bmp, r.YMin, r.YMax, 0.1, 0);
  GrHilf::XLabelGrid(bmp, r.StartHour, r.XMin, r.XMax, 5);
  GrHilf::XLabel(bmp, r.StartHour, r.XMin, r.XMax, 1);

  // Tolerance lines at 50 Hz +- 0.02 Hz.
  bmp.Canvas().PenColor = clGreen;
  GrHilf::WMoveTo(bmp, r.XMin, 50.02);
  GrHilf::WLineTo(bmp, r.XMax, 50.02);
  GrHilf::WMoveTo(bmp, r.XMin, 49.98);
  GrHilf::WLineTo(bmp, r.XMax, 49.98);

  // Ready for the data curve.
  GrHilf::WMoveTo(bmp, 0, 0);
  bmp.Canvas().PenColor = clRed;
}

}  // namespace chart

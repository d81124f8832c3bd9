// A log drawn as a replay in the window draws it, with the date caption that Save bmp
// stamps on the chart: the replayer itself runs, with a view that only holds the size.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "chart/canvas.h"
#include "live/recorderview.h"
#include "tools/cli/console.h"

namespace cli {

struct RenderSettings {
  int xmax = 24;   // hours, as the XMax spin edit
  int offset = 0;  // hours, as the Offset spin edit
  double ymin = 49.5, ymax = 50.5;
  int width = 1100, height = 562;  // the image control's size
  std::optional<StartText> start;  // for a log without header line
};

// The window's part in a replay, without a window: the chart's size, nothing shown.
class ChartOnlyView : public RecorderView {
 public:
  explicit ChartOnlyView(ChartSize size) : size_(size) {}
  void ShowReceived(const std::string&) override {}
  void ShowXValue(const std::string&) override {}
  void ShowFrequency(const std::string&) override {}
  void ShowStartTime(const std::string&) override {}
  void ShowDate(const std::string&) override {}
  void ShowRecording(bool) override {}
  ChartSize ChartArea() override { return size_; }
  void ChartReady(const chart::TBitmap&) override { ready_ = true; }
  void Report(const std::string&) override {}
  void ProcessMessages() override {}
  bool Ready() const { return ready_; }

 private:
  ChartSize size_;
  bool ready_ = false;
};

// One pass over the log, as a freshly started window replays it, then the caption.
// Lines the window reports go through the dialogs seam; the errors that end a pass in
// the window propagate, and then there is no chart.
std::unique_ptr<chart::TBitmap> RenderLog(const std::string& log, const RenderSettings& settings);

// Writes the image as its name says (chart::SaveChartFile); a write that fails (a full
// disk, the file-size limit) raises plat::Exception naming the image and the reason.
void SaveImage(const chart::TBitmap& image, const std::string& file);

}  // namespace cli

/*
 * Runs a replayer over one log on a fresh state and hands out the chart it leaves, and writes a
 * finished chart to disk, rewording a write error so that it names the image.
 */
#include "tools/cli/render.h"

#include "chart/chartexport.h"
#include "live/recorderstate.h"
#include "platform/errors.h"
#include "replay/replayer.h"

namespace cli {

std::unique_ptr<chart::TBitmap> RenderLog(const std::string& log, const RenderSettings& settings) {
  RecorderState s;
  s.XMax = settings.xmax;
  s.YMin = settings.ymin;
  s.YMax = settings.ymax;
  ChartOnlyView view({settings.width, settings.height});
  GivenStartTime asker(settings.start);
  Replayer replay(s, view, asker);
  // As the Start button in file mode: choose, read the start, take the offset, draw.
  replay.Choose(log);
  replay.Pass([&] { replay.SetOffsetHours(settings.offset); });
  if (!view.Ready() || !s.ChartBmp) return nullptr;
  chart::StampDate(*s.ChartBmp, s.StartDate, s.StartHour);
  // A member of a local is not moved by a plain return, so the move is spelled out to take the
  // bitmap from the dying state.
  return std::move(s.ChartBmp);
}

void SaveImage(const chart::TBitmap& image, const std::string& file) {
  try {
    chart::SaveChartFile(image, file);
  } catch (const plat::EWriteError& e) {
    throw plat::Exception("the image " + file +
                          " cannot be written: " + (e.Reason.empty() ? e.Message() : e.Reason));
  }
}

}  // namespace cli

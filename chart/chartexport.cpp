#include "chart/chartexport.h"

#include "chart/bmpfile.h"
#include "chart/pngfile.h"
#include "platform/arith.h"
#include "platform/datetime.h"
#include "platform/dialogs.h"
#include "platform/system.h"

namespace chart {

namespace {

std::string LastComponent(const std::string& path) {
  const size_t slash = plat::sys::LastPathSeparator(path);
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// From the last dot of the last component on, dot included; empty without a dot.
std::string Extension(const std::string& path) {
  const std::string last = LastComponent(path);
  const size_t dot = last.find_last_of('.');
  return dot == std::string::npos ? "" : last.substr(dot);
}

// "Datum: " and the date of the chart's start hour, which may lie days after StartDate.
std::string Caption(plat::TDateTime startDate, int32_t startHour) {
  const plat::Extended start = plat::Extended(startDate) + plat::Extended(startHour) / 24;
  return "Datum: " + plat::DateToStr(static_cast<double>(start));
}

}  // namespace

// The folder stays part of the name, so a renamed file lands in the chosen folder
// whatever the current directory is.
std::string ChartFileName(const std::string& chosen) {
  const std::string ext = Extension(chosen);
  return ext == ".bmp" || ext == ".png" ? chosen : chosen + ".bmp";
}

ImageFormat FormatOfName(const std::string& fileName) {
  return Extension(fileName) == ".png" ? ImageFormat::Png : ImageFormat::Bmp;
}

void StampDate(TBitmap& chart, plat::TDateTime startDate, int32_t startHour) {
  chart.Canvas().TextOut(32, 5, Caption(startDate, startHour));
}

void SaveChartFile(const TBitmap& chart, const std::string& fileName) {
  if (FormatOfName(fileName) == ImageFormat::Png)
    SavePngFile(chart, fileName);
  else
    SaveBmpFile(chart, fileName);
}

bool SaveChartImage(TBitmap* chart, plat::TDateTime startDate, int32_t startHour,
                    std::string& lastFileName) {
  if (!chart) {
    plat::ShowMessage(kNoChartMessage);
    return false;
  }
  std::string chosen = lastFileName;
  if (!plat::CurrentDialogs().ChooseFile({kSaveFilter, true}, chosen)) return false;
  lastFileName = chosen;

  // The caption stays on the chart whether or not the file is written.
  StampDate(*chart, startDate, startHour);

  const std::string name = ChartFileName(chosen);
  // Only a file in the way is asked about; a folder of that name fails as it is written.
  if (plat::sys::IsFile(name) &&
      !plat::CurrentDialogs().Confirm("Bestätigung",
                                      "Wollen Sie " + LastComponent(name) + " überschreiben?"))
    return false;
  SaveChartFile(*chart, name);
  return true;
}

}  // namespace chart

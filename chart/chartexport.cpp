#include "chart/chartexport.h"

#include <sys/stat.h>

#include "chart/bmpfile.h"
#include "platform/arith.h"
#include "platform/datetime.h"
#include "platform/dialogs.h"

namespace chart {

namespace {

std::string LastComponent(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// From the last dot of the last component on, dot included; empty without a dot.
std::string Extension(const std::string& path) {
  const std::string last = LastComponent(path);
  const size_t dot = last.find_last_of('.');
  return dot == std::string::npos ? "" : last.substr(dot);
}

// A file, not a folder, is in the way.
bool FileExists(const std::string& name) {
  struct stat st;
  return ::stat(name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// "Datum: " and the date of the chart's start hour, which may lie days after StartDate.
std::string Caption(const RecorderState& s) {
  const plat::Extended start =
      static_cast<plat::Extended>(s.StartDate) + static_cast<plat::Extended>(s.StartHour) / 24;
  return "Datum: " + plat::DateToStr(static_cast<double>(start));
}

}  // namespace

// The original dropped the folder from a renamed file and relied on its dialog having
// made that folder the current directory; here the folder is kept in the name instead,
// which lands the file in the same place without touching the current directory.
std::string ChartFileName(const std::string& chosen) {
  return Extension(chosen) == ".bmp" ? chosen : chosen + ".bmp";
}

void SaveChartImage(RecorderState& s, std::string& lastFileName) {
  if (!s.ChartBmp) {
    plat::ShowMessage(kNoChartMessage);
    return;
  }
  std::string chosen = lastFileName;
  if (!plat::CurrentDialogs().ChooseFile({"Bmp|*.bmp", true}, chosen)) return;
  lastFileName = chosen;

  // The caption stays on the chart whether or not the file is written.
  s.ChartBmp->Canvas().TextOut(32, 5, Caption(s));

  const std::string name = ChartFileName(chosen);
  if (FileExists(name) &&
      !plat::CurrentDialogs().Confirm("Bestätigung",
                                      "Wollen Sie " + LastComponent(name) + " überschreiben?"))
    return;
  SaveBmpFile(*s.ChartBmp, name);
  s.PenUp = true;  // the next point starts a new line rather than joining the caption's end
}

}  // namespace chart

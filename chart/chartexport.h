// "Save bmp": stamps the recording date onto the chart and writes it as a BMP file.
#pragma once

#include <string>

#include "app/recorderstate.h"

namespace chart {

inline constexpr const char* kNoChartMessage =
    "No chart to save yet: start a recording or replay a file first.";

// The file the chart is written to for the name chosen in the save dialog: the name
// itself when it ends in exactly ".bmp", otherwise its last component with ".bmp"
// appended, in the folder of the chosen name.
std::string ChartFileName(const std::string& chosen);

// The Save button's work. Asks for a file name (offering lastFileName, which then holds
// the name chosen), draws "Datum: dd.mm.yyyy" at (32, 5) on s.ChartBmp, asks before
// overwriting an existing file, writes the file and sets s.PenUp. Without a chart it
// only says so in a message box. File errors propagate (plat::EFCreateError,
// plat::EWriteError) and leave s.PenUp as it was.
void SaveChartImage(RecorderState& s, std::string& lastFileName);

}  // namespace chart

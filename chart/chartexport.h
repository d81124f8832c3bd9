// "Save bmp": stamps the recording date onto the chart and writes it as a BMP file, or as
// a PNG file when the name chosen ends in ".png".
#pragma once

#include <cstdint>
#include <string>

#include "chart/canvas.h"
#include "platform/datetime.h"

namespace chart {

inline constexpr const char* kNoChartMessage =
    "No chart to save yet: start a recording or replay a file first.";

// The save dialog's file types.
inline constexpr const char* kSaveFilter = "Bmp|*.bmp|Png|*.png";

enum class ImageFormat { Bmp, Png };

// The file the chart is written to for the name chosen in the save dialog: the name
// itself when it ends in exactly ".bmp" or ".png", otherwise its last component with
// ".bmp" appended, in the folder of the chosen name.
std::string ChartFileName(const std::string& chosen);
// PNG for a name whose extension is exactly ".png", BMP for every other name.
ImageFormat FormatOfName(const std::string& fileName);

// Draws "Datum: dd.mm.yyyy" (the date of the chart's start hour, which may lie days
// after startDate) at (32, 5); the drawing position moves to the caption's end.
void StampDate(TBitmap& chart, plat::TDateTime startDate, int32_t startHour);
// Creates (or truncates) the file and writes the chart in the format of its name. File
// errors as SaveBmpFile raises them.
void SaveChartFile(const TBitmap& chart, const std::string& fileName);

// The Save button's work. Asks for a file name (offering lastFileName, which then holds
// the name chosen), stamps the date on the chart, asks before overwriting an existing
// file and writes the file. Returns true when the file was written: the next
// point of the curve then starts a new line. Without a chart (null) it only says so in a
// message box. File errors propagate (plat::EFCreateError, plat::EWriteError).
bool SaveChartImage(TBitmap* chart, plat::TDateTime startDate, int32_t startHour,
                    std::string& lastFileName);

}  // namespace chart

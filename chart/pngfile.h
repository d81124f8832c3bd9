// Chart bitmaps as palette PNG files: 4 bits per pixel, the 16-colour table, the same
// colour indices as the BMP (bmpfile.h), so both files show the same pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "chart/canvas.h"

namespace chart {

inline constexpr const char* kEmptyPngMessage =
    "A PNG image needs at least one pixel in width and in height.";

// The whole file's bytes. plat::Exception with kEmptyPngMessage for a bitmap without
// pixels, which PNG cannot hold; std::bad_alloc when the encoder runs out of memory.
std::vector<uint8_t> EncodePng4(const TBitmap& bmp);

// Creates (or truncates) the file and writes the bitmap to it, with the errors of
// SaveBmpFile.
void SavePngFile(const TBitmap& bmp, const std::string& fileName);

}  // namespace chart

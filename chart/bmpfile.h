// Chart bitmaps as 4-bit Windows BMP files (uncompressed, bottom row first, the 16-colour
// table).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "chart/canvas.h"

namespace chart {

inline constexpr uint32_t kBmpHeaderSize = 118;  // file header, info header, colour table

// The whole file's bytes.
std::vector<uint8_t> EncodeBmp4(const TBitmap& bmp);

// Creates (or truncates) the file and writes the bitmap to it. plat::EFCreateError with
// the name when it cannot be created, plat::EWriteError when writing fails part-way (the
// file is then closed with what was written).
void SaveBmpFile(const TBitmap& bmp, const std::string& fileName);

// An image file's bytes, written with the errors of SaveBmpFile.
void SaveFileBytes(const std::vector<uint8_t>& bytes, const std::string& fileName);

}  // namespace chart

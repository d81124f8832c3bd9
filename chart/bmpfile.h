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

// Writes the bitmap to the file: into "NAME.part" beside it, which then replaces the file
// whole (a device or a pipe is written as it is). plat::EFCreateError with the name when
// it cannot be created or replaced, plat::EWriteError when writing, putting on the disk
// or closing fails (the part is then removed and the file is as it was).
void SaveBmpFile(const TBitmap& bmp, const std::string& fileName);

// An image file's bytes, written with the errors of SaveBmpFile.
void SaveFileBytes(const std::vector<uint8_t>& bytes, const std::string& fileName);

}  // namespace chart

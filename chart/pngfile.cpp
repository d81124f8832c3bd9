#include "chart/pngfile.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <new>

#include "chart/bmpfile.h"
#include "platform/errors.h"

namespace chart {

namespace {

void Append(png_structp png, png_bytep data, size_t size) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}

void NoFlush(png_structp) {}

// libpng's error handler must not return: it keeps the text and jumps back.
struct PngError {
  char text[200] = "";
};

void OnError(png_structp png, png_const_charp message) {
  auto* error = static_cast<PngError*>(png_get_error_ptr(png));
  snprintf(error->text, sizeof error->text, "%s", message);
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// Two pixels a byte, the left one in the high half, as PNG packs 4-bit rows.
void PackRow(const TBitmap& bmp, int y, std::vector<uint8_t>& row) {
  const uint8_t* px = bmp.Pixels().data() + size_t(y) * size_t(bmp.Width());
  const int w = bmp.Width();
  for (int x = 0; x < w; x += 2)
    row[size_t(x / 2)] = static_cast<uint8_t>(px[x] << 4 | (x + 1 < w ? px[x + 1] : 0));
}

// libpng reports its errors by a long jump back here; this function keeps no object
// with a destructor across it. False when libpng gave up.
bool WriteImage(png_structp png, png_infop info, const TBitmap& bmp, std::vector<uint8_t>& row,
                std::vector<uint8_t>& out) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, &out, Append, NoFlush);
  png_set_IHDR(png, info, png_uint_32(bmp.Width()), png_uint_32(bmp.Height()), 4,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_color palette[16];
  for (int i = 0; i < 16; ++i) palette[i] = {kPalette[i].r, kPalette[i].g, kPalette[i].b};
  png_set_PLTE(png, info, palette, 16);
  // Row filters do not help palette images; without them encoding is quicker.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_write_info(png, info);
  for (int y = 0; y < bmp.Height(); ++y) {
    PackRow(bmp, y, row);
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  return true;
}

}  // namespace

std::vector<uint8_t> EncodePng4(const TBitmap& bmp) {
  if (bmp.Width() < 1 || bmp.Height() < 1) throw plat::Exception(kEmptyPngMessage);
  std::vector<uint8_t> out, row(size_t(bmp.Width() + 1) / 2);
  PngError error;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, OnError, OnWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  const bool created = info != nullptr;
  const bool written = created && WriteImage(png, info, bmp, row, out);
  png_destroy_write_struct(&png, &info);
  if (!created) throw std::bad_alloc();
  if (!written) throw plat::Exception(std::string("PNG: ") + error.text);
  return out;
}

void SavePngFile(const TBitmap& bmp, const std::string& fileName) {
  SaveFileBytes(EncodePng4(bmp), fileName);
}

}  // namespace chart

// Reads a PNG file back with libpng's own reader, for tests: the colour table and one
// colour index per pixel, row by row from the top.
#pragma once

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <string>
#include <vector>

struct DecodedPng {
  bool ok = false;
  int width = 0, height = 0, bitDepth = 0, colorType = -1;  // bits and type as stored
  std::vector<png_color> palette;
  std::vector<uint8_t> indices;
};

namespace pngdecode_detail {

struct Source {
  const std::string* bytes;
  size_t pos = 0;
};

inline void ReadBytes(png_structp png, png_bytep out, size_t n) {
  auto* src = static_cast<Source*>(png_get_io_ptr(png));
  if (src->pos + n > src->bytes->size()) png_error(png, "truncated");
  std::copy_n(src->bytes->data() + src->pos, n, out);
  src->pos += n;
}

// No object with a destructor lives across libpng's long jump.
inline bool Decode(png_structp png, png_infop info, Source& src, DecodedPng& out) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, &src, ReadBytes);
  png_read_png(png, info, PNG_TRANSFORM_PACKING, nullptr);  // one index per byte
  out.width = int(png_get_image_width(png, info));
  out.height = int(png_get_image_height(png, info));
  // As stored: after the packing transform libpng reports 8 bits.
  out.bitDepth = static_cast<uint8_t>((*src.bytes)[24]);
  out.colorType = static_cast<uint8_t>((*src.bytes)[25]);
  png_colorp pal = nullptr;
  int n = 0;
  if (png_get_PLTE(png, info, &pal, &n)) out.palette.assign(pal, pal + n);
  png_bytepp rows = png_get_rows(png, info);
  out.indices.resize(size_t(out.width) * size_t(out.height));
  for (int y = 0; y < out.height; ++y)
    std::copy_n(rows[y], out.width, out.indices.begin() + size_t(y) * size_t(out.width));
  return true;
}

}  // namespace pngdecode_detail

inline DecodedPng DecodePng(const std::string& bytes) {
  DecodedPng out;
  pngdecode_detail::Source src{&bytes};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  out.ok = pngdecode_detail::Decode(png, info, src, out);
  png_destroy_read_struct(&png, &info, nullptr);
  return out;
}

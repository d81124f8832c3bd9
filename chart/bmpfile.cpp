#include "chart/bmpfile.h"

#include "platform/errors.h"
#include "platform/fileinfo.h"
#include "platform/system.h"

namespace chart {

namespace {

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(v & 0xFF);
  out.push_back((v >> 8) & 0xFF);
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

uint32_t RowSize(const TBitmap& bmp) {
  return ((4 * uint32_t(bmp.Width()) + 31) / 32) * 4;
}

void PutHeaders(std::vector<uint8_t>& out, const TBitmap& bmp, uint32_t imageSize) {
  out.push_back('B');
  out.push_back('M');
  Put32(out, kBmpHeaderSize + imageSize);
  Put32(out, 0);               // reserved
  Put32(out, kBmpHeaderSize);  // pixel data offset
  Put32(out, 40);              // info header size
  Put32(out, bmp.Width());
  Put32(out, bmp.Height());  // positive: bottom row first
  Put16(out, 1);             // planes
  Put16(out, 4);             // bits per pixel
  Put32(out, 0);             // no compression
  Put32(out, imageSize);
  Put32(out, 0);  // resolutions
  Put32(out, 0);
  Put32(out, 16);  // colours used
  Put32(out, 0);   // important colours
  for (const Rgb& c : kPalette) {
    out.push_back(c.b);
    out.push_back(c.g);
    out.push_back(c.r);
    out.push_back(0);
  }
}

// Two pixels a byte, the left one in the high half; zero padding to the row size.
void PutRow(std::vector<uint8_t>& out, const TBitmap& bmp, int y, uint32_t rowSize) {
  const size_t start = out.size();
  out.resize(start + rowSize, 0);
  const int w = bmp.Width();
  const uint8_t* px = bmp.Pixels().data() + size_t(y) * size_t(w);
  uint8_t* row = out.data() + start;
  for (int x = 0; x < w; x += 2)
    row[x / 2] = static_cast<uint8_t>(px[x] << 4 | (x + 1 < w ? px[x + 1] : 0));
}

}  // namespace

std::vector<uint8_t> EncodeBmp4(const TBitmap& bmp) {
  const uint32_t rowSize = RowSize(bmp);
  const uint32_t imageSize = rowSize * uint32_t(bmp.Height());
  std::vector<uint8_t> out;
  out.reserve(kBmpHeaderSize + imageSize);
  PutHeaders(out, bmp, imageSize);
  for (int y = bmp.Height() - 1; y >= 0; --y) PutRow(out, bmp, y, rowSize);
  return out;
}

void SaveBmpFile(const TBitmap& bmp, const std::string& fileName) {
  SaveFileBytes(EncodeBmp4(bmp), fileName);
}

namespace {

// Writes all of `bytes` into the open file and closes it; false when anything failed,
// also the close (which can mean the data never reached the disk).
bool WriteAndClose(plat::sys::FileHandle file, const std::vector<uint8_t>& bytes, bool sync) {
  bool ok = true;
  for (size_t done = 0; ok && done < bytes.size();) {
    size_t n = 0;
    ok = plat::sys::Write(file, bytes.data() + done, bytes.size() - done, n) == 0;
    done += n;
  }
  if (ok && sync) ok = plat::sys::Sync(file) == 0;
  return plat::sys::Close(file) == 0 && ok;
}

// Something other than a file (a device, a pipe) takes the bytes as they come.
void WriteInPlace(const std::vector<uint8_t>& bytes, const std::string& fileName) {
  plat::sys::FileHandle file = plat::sys::kNoFile;
  if (plat::sys::Open(fileName, plat::sys::OpenMode::Rewrite, file) != 0)
    throw plat::EFCreateError(fileName);
  if (!WriteAndClose(file, bytes, false)) throw plat::EWriteError(plat::io::LastSystemReason());
}

}  // namespace

// A file is written beside its name and put in its place only when whole, so that a
// full disk or a crash never leaves a cut image, nor an old one emptied.
void SaveFileBytes(const std::vector<uint8_t>& bytes, const std::string& fileName) {
  const plat::FileKind kind = plat::KindOfFile(fileName);
  if (kind == plat::FileKind::Directory) throw plat::EFCreateError(fileName);
  if (kind != plat::FileKind::Missing && kind != plat::FileKind::Regular) {
    WriteInPlace(bytes, fileName);
    return;
  }
  plat::sys::FileHandle file = plat::sys::kNoFile;
  std::string part;
  for (int n = 1;; ++n) {
    part = fileName + ".part" + (n == 1 ? "" : std::to_string(n));
    int code = plat::sys::Open(part, plat::sys::OpenMode::Create, file);
    if (code == 0) break;
    if (code != plat::io::kFileExists || n == 100) throw plat::EFCreateError(fileName);
  }
  if (!WriteAndClose(file, bytes, true)) {
    const std::string reason = plat::io::LastSystemReason();
    plat::sys::Remove(part);
    throw plat::EWriteError(reason);
  }
  if (plat::sys::Replace(part, fileName) != 0) {
    plat::sys::Remove(part);
    throw plat::EFCreateError(fileName);
  }
}

}  // namespace chart

#include "chart/bmpfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "chart/chartexport.h"
#include "chart/pngfile.h"
#include "platform/errors.h"
#include "tests/chart/testsupport.h"
#include "tests/support/filesizelimit.h"
#include "tests/support/tempdir.h"

#ifndef _WIN32
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

// While set, closing a file in this folder reports an I/O error (as a network file system
// may, when the data could not be written back), after really closing it.
static const char* gCloseFailsIn = nullptr;

extern "C" int close(int fd) {
  using Close = int (*)(int);
  static const Close real = reinterpret_cast<Close>(dlsym(RTLD_NEXT, "close"));
  char target[PATH_MAX] = {};
  if (gCloseFailsIn && fd >= 0) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    if (readlink(link, target, sizeof target - 1) < 0) target[0] = 0;
  }
  const int rc = real(fd);
  if (rc == 0 && gCloseFailsIn &&
      std::strncmp(target, gCloseFailsIn, std::strlen(gCloseFailsIn)) == 0) {
    errno = EIO;
    return -1;
  }
  return rc;
}

// What happened to the files of this folder, in order: "sync NAME" for each file put on
// the disk, "rename FROM TO"; while gRenameFails, a rename into it fails as a full file
// system may make it.
static const char* gWatched = nullptr;
static bool gRenameFails = false;
static std::vector<std::string> gEvents;

static std::string InWatched(const std::string& path) {
  const std::string folder = gWatched ? gWatched : "";
  if (folder.empty() || path.compare(0, folder.size(), folder) != 0) return "";
  return path.substr(path.find_last_of('/') + 1);
}

extern "C" int fdatasync(int fd) {
  using Sync = int (*)(int);
  static const Sync real = reinterpret_cast<Sync>(dlsym(RTLD_NEXT, "fdatasync"));
  char link[64], target[PATH_MAX] = {};
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  if (gWatched && readlink(link, target, sizeof target - 1) > 0 && !InWatched(target).empty())
    gEvents.push_back("sync " + InWatched(target));
  return real(fd);
}

extern "C" int rename(const char* from, const char* to) {
  using Rename = int (*)(const char*, const char*);
  static const Rename real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
  if (!InWatched(to).empty()) {
    gEvents.push_back("rename " + InWatched(from) + " " + InWatched(to));
    if (gRenameFails) {
      errno = EIO;
      return -1;
    }
  }
  return real(from, to);
}
#endif

using chart::TBitmap;

namespace {

// A small BMP reader of its own, to read back what the writer produced.
struct BmpFile {
  // Only a reference is kept, so the vector must outlive the reader.
  explicit BmpFile(const std::vector<uint8_t>& b) : bytes(b) {}
  // BMP numbers are little-endian. at() throws on a file that is too short, which fails the test
  // instead of reading past the end.
  uint32_t U16(size_t at) const { return bytes.at(at) | bytes.at(at + 1) << 8; }
  uint32_t U32(size_t at) const { return U16(at) | U16(at + 2) << 16; }
  int32_t Width() const { return static_cast<int32_t>(U32(18)); }
  int32_t Height() const { return static_cast<int32_t>(U32(22)); }
  // Rows are padded to whole groups of 4 bytes: for width 9, (36 + 31) / 32 * 4 = 8.
  uint32_t Stride() const { return (Width() * 4 + 31) / 32 * 4; }
  // Colour index at (x, y), y counted from the top of the picture.
  uint8_t Index(int x, int y) const {
    // The pixel data starts at the offset stored at 10, bottom row first, with the left pixel of a
    // pair in the high half. In a 9x3 picture (5, 0) is in byte 118 + 2 * 8 + 2 = 136, low half.
    const uint8_t byte = bytes.at(U32(10) + (Height() - 1 - y) * Stride() + x / 2);
    return x % 2 == 0 ? byte >> 4 : byte & 0x0F;
  }
  const std::vector<uint8_t>& bytes;
};

// A file that cannot be opened gives an empty vector, not an error.
std::vector<uint8_t> ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(BmpFile, HeaderFieldsAndPixelPacking) {
  const uint8_t kTable[16][3] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                 {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {128, 128, 128},
                                 {192, 192, 192}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                 {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
  // The widths lie around the padding limits: 8 pixels fill 4 bytes exactly, 9 need 8 bytes and 17
  // need 12.
  const struct {
    int w, h;
    uint32_t stride;
  } sizes[] = {{1, 1, 4}, {1, 3, 4}, {3, 2, 4}, {8, 2, 4}, {9, 3, 8}, {16, 1, 8}, {17, 2, 12}};
  for (const auto& sz : sizes) {
    TBitmap bmp(sz.w, sz.h);
    // Neighbours differ by 7 across and by 3 down, modulo 16, so swapped halves or rows would
    // show.
    for (int y = 0; y < sz.h; ++y)
      for (int x = 0; x < sz.w; ++x) bmp.SetPixel(x, y, chart::TColor((x * 7 + y * 3 + 1) % 16));
    const std::vector<uint8_t> bytes = chart::EncodeBmp4(bmp);
    const BmpFile f(bytes);
    SCOPED_TRACE(std::to_string(sz.w) + "x" + std::to_string(sz.h));
    const uint32_t imageSize = sz.stride * sz.h;
    // 118 is 14 bytes of file header, 40 of info header and 16 palette entries of 4 bytes. It is
    // an ASSERT because the checks below index the bytes directly.
    ASSERT_EQ(bytes.size(), 118 + imageSize);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    EXPECT_EQ(f.U32(2), 118 + imageSize);
    EXPECT_EQ(f.U32(6), 0u);
    EXPECT_EQ(f.U32(10), 118u);
    EXPECT_EQ(f.U32(14), 40u);
    EXPECT_EQ(f.Width(), sz.w);
    EXPECT_EQ(f.Height(), sz.h);
    // From here on: one plane, 4 bits per pixel, no compression, the image size, no resolution
    // given, 16 palette colours, and 0 for "all are important".
    EXPECT_EQ(f.U16(26), 1u);
    EXPECT_EQ(f.U16(28), 4u);
    EXPECT_EQ(f.U32(30), 0u);
    EXPECT_EQ(f.U32(34), imageSize);
    EXPECT_EQ(f.U32(38), 0u);
    EXPECT_EQ(f.U32(42), 0u);
    EXPECT_EQ(f.U32(46), 16u);
    EXPECT_EQ(f.U32(50), 0u);
    for (int i = 0; i < 16; ++i) {
      EXPECT_EQ(bytes[54 + 4 * i], kTable[i][2]) << i;  // blue, green, red, 0
      EXPECT_EQ(bytes[55 + 4 * i], kTable[i][1]) << i;
      EXPECT_EQ(bytes[56 + 4 * i], kTable[i][0]) << i;
      EXPECT_EQ(bytes[57 + 4 * i], 0) << i;
    }
    for (int y = 0; y < sz.h; ++y) {
      for (int x = 0; x < sz.w; ++x) ASSERT_EQ(f.Index(x, y), bmp.Pixel(x, y)) << x << "," << y;
      // The half byte after an odd width and the padding are zero.
      const size_t rowStart = 118 + (sz.h - 1 - y) * sz.stride;
      // For width 9 the last pixel takes the high half of byte 4 in the row. Its low half and
      // bytes 5 to 7 must be zero.
      if (sz.w % 2) {
        EXPECT_EQ(bytes[rowStart + sz.w / 2] & 0x0F, 0);
      }
      for (size_t i = rowStart + (sz.w + 1) / 2; i < rowStart + sz.stride; ++i)
        EXPECT_EQ(bytes[i], 0) << "padding at " << i;
    }
  }
}

TEST(BmpFile, BottomRowComesFirst) {
  TBitmap bmp(2, 2);
  bmp.SetPixel(0, 1, chart::clRed);  // bottom left
  const std::vector<uint8_t> bytes = chart::EncodeBmp4(bmp);
  // Red is index 9 and white 15. A row of two pixels still takes 4 bytes, so the top row starts at
  // 122.
  EXPECT_EQ(bytes[118], 0x9F);  // red, white
  EXPECT_EQ(bytes[122], 0xFF);  // the top row: white, white
}

TEST(BmpFile, SavedFileHoldsTheEncodedBytes) {
  TempDir dir;
  TBitmap bmp(9, 3);
  bmp.Canvas().MoveTo(0, 0);
  bmp.Canvas().LineTo(9, 3);
  const std::string name = dir.File("a.bmp");
  {
    // The inner block closes this stream, so its 5000 bytes are in the file before the 142 bytes
    // of the image replace them.
    std::ofstream old(name);
    old << std::string(5000, 'x');  // a longer file is truncated
  }
  chart::SaveBmpFile(bmp, name);
  EXPECT_EQ(ReadFile(name), chart::EncodeBmp4(bmp));
}

// Bytes that a file opened in text mode would change: LF written as CR LF, CR LF read
// as LF, Ctrl-Z read as the end of the file.
TEST(BmpFile, SavedFileKeepsLineEndAndEndOfFileBytes) {
  TBitmap bmp(10, 2);  // the width alone puts 0x0A into the header
  // Each pair becomes one byte, the first colour in the high half, so a row holds 0A 0D 0A 1A DA.
  const chart::TColor pairs[][2] = {{chart::TColor(0), chart::TColor(0x0A)},
                                    {chart::TColor(0), chart::TColor(0x0D)},
                                    {chart::TColor(0), chart::TColor(0x0A)},
                                    {chart::TColor(1), chart::TColor(0x0A)},
                                    {chart::TColor(0x0D), chart::TColor(0x0A)}};
  for (int y = 0; y < 2; ++y)
    for (int i = 0; i < 5; ++i) {
      bmp.SetPixel(2 * i, y, pairs[i][0]);
      bmp.SetPixel(2 * i + 1, y, pairs[i][1]);
    }
  const std::vector<uint8_t> encoded = chart::EncodeBmp4(bmp);
  // Makes sure the critical bytes really occur; without them the comparison below would prove
  // nothing.
  for (uint8_t byte : {0x0A, 0x0D, 0x1A, 0xDA})
    ASSERT_NE(std::find(encoded.begin(), encoded.end(), byte), encoded.end()) << int(byte);
  TempDir dir;
  chart::SaveBmpFile(bmp, dir.File("bytes.bmp"));
  EXPECT_EQ(ReadFile(dir.File("bytes.bmp")), encoded);
}

TEST(BmpFile, FileErrors) {
  TempDir dir;
  TBitmap bmp(4, 4);
  const struct {
    std::string name, message;
  } uncreatable[] = {
      {dir.File("no such folder/x.bmp"),
       "Datei " + dir.File("no such folder/x.bmp") + " kann nicht erstellt werden"},
      {dir.path.string(), "Datei " + dir.path.string() + " kann nicht erstellt werden"},
  };
  for (const auto& c : uncreatable) {
    try {
      chart::SaveBmpFile(bmp, c.name);
      // Without this a save that reports no error would pass unnoticed.
      ADD_FAILURE() << "no error for " << c.name;
    } catch (const plat::EFCreateError& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
}

// An image is written whole or not at all: a file of that name keeps its bytes when the
// new one cannot be written, and no part of it is left behind.
TEST(ImageFile, WrittenWholeOrNotAtAll) {
  TempDir dir;
  TBitmap bmp(40, 30);
  bmp.Canvas().MoveTo(0, 0);
  bmp.Canvas().LineTo(40, 30);
  FileSizeLimit limit;
  std::string why;
  const bool limits = FileSizeLimit::Available(why);
#ifndef _WIN32
  const std::string folder = dir.path.string();
#endif
  struct Case {
    const char* name;
    std::function<void()> fault, lift;
    const char* error;  // "" when it is written
  } cases[] = {
      {"written", [] {}, [] {}, ""},
      {"full disk", [&] { limit.Set(60); }, [&] { limit.Lift(); }, "Stream-Write-Fehler"},
#ifndef _WIN32
      {"a close that fails", [&] { gCloseFailsIn = folder.c_str(); },
       [&] { gCloseFailsIn = nullptr; }, "Stream-Write-Fehler"},
#endif
  };
  for (const Case& c : cases) {
    for (const char* name : {"chart.bmp", "chart.png"}) {
      SCOPED_TRACE(std::string(c.name) + " " + name);
      if (std::string(c.name) == "full disk" && !limits) {
        std::cout << "skipped: " << why << "\n";
        continue;
      }
      dir.Write(name, "the old image");
      c.fault();
      try {
        chart::SaveChartFile(bmp, dir.File(name));
        c.lift();
        EXPECT_STREQ(c.error, "") << "no error";
        const std::vector<uint8_t> want =
            std::string(name) == "chart.png" ? chart::EncodePng4(bmp) : chart::EncodeBmp4(bmp);
        EXPECT_EQ(ReadFile(dir.File(name)), want);
      } catch (const plat::Exception& e) {
        c.lift();
        EXPECT_EQ(e.Message(), c.error);
        EXPECT_EQ(dir.Read(name), "the old image");
      }
      std::vector<std::string> files;
      for (auto& e : std::filesystem::directory_iterator(dir.path))
        files.push_back(e.path().filename().string());
      EXPECT_EQ(files, std::vector<std::string>{name}) << "nothing left beside it";
      std::filesystem::remove(dir.File(name));
    }
  }
}

#ifndef _WIN32
// The whole image is on the disk before it takes the old one's place, so that a crash
// right after leaves the one or the other whole; a place that cannot be taken is an
// error, and the part written is removed.
TEST(ImageFile, PutOnTheDiskBeforeItTakesItsPlace) {
  TempDir dir;
  const TBitmap bmp(40, 30);
  const std::string folder = dir.path.string() + "/";
  for (const bool fails : {false, true}) {
    for (const char* name : {"chart.bmp", "chart.png"}) {
      SCOPED_TRACE(std::string(name) + (fails ? ", rename fails" : ""));
      dir.Write(name, "the old image");
      gEvents.clear();
      gWatched = folder.c_str();
      gRenameFails = fails;
      bool raised = false;
      try {
        chart::SaveChartFile(bmp, dir.File(name));
      } catch (const plat::EFCreateError& e) {
        raised = true;
        EXPECT_EQ(e.Message(), "Datei " + dir.File(name) + " kann nicht erstellt werden");
      }
      gWatched = nullptr;
      gRenameFails = false;
      EXPECT_EQ(raised, fails);
      const std::string part = std::string(name) + ".part";
      EXPECT_EQ(gEvents, (std::vector<std::string>{"sync " + part, "rename " + part + " " + name}));
      if (fails) {
        EXPECT_EQ(dir.Read(name), "the old image");
      }
      std::vector<std::string> files;
      for (auto& e : std::filesystem::directory_iterator(dir.path))
        files.push_back(e.path().filename().string());
      EXPECT_EQ(files, std::vector<std::string>{name}) << "nothing left beside it";
      std::filesystem::remove(dir.File(name));
    }
  }
}
#endif

TEST(BmpFile, FullDisk) {
  std::string why;
  const std::string full = testsys::FullDiskFile(why);
  if (full.empty()) GTEST_SKIP() << why;
  try {
    chart::SaveBmpFile(TBitmap(4, 4), full);
    ADD_FAILURE() << "no error";
  } catch (const plat::EWriteError& e) {
    EXPECT_EQ(e.Message(), "Stream-Write-Fehler");
  }
}

}  // namespace

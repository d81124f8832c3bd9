// The run-time layer on Windows: the system's error codes mapped to the run time's
// numbers, file names with both separators and in UTF-8.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/errors.h"
#include "platform/numtext.h"
#include "platform/system.h"
#include "platform/textfile.h"
#include "tests/support/tempdir.h"

namespace {

TEST(InOutErrors, MapSystemErrorsToTheRunTimesNumbers) {
  const struct {
    int err, code;
  } cases[] = {
      {ERROR_FILE_NOT_FOUND, 2},
      {ERROR_PATH_NOT_FOUND, 3},
      {ERROR_INVALID_NAME, 3},
      {ERROR_INVALID_DRIVE, 3},
      {ERROR_FILENAME_EXCED_RANGE, 3},
      {ERROR_TOO_MANY_OPEN_FILES, 4},  // no test can reach Windows' limit on handles
      {ERROR_ACCESS_DENIED, 5},
      {ERROR_WRITE_PROTECT, 5},
      {ERROR_DISK_FULL, 101},
      {ERROR_HANDLE_DISK_FULL, 101},
      {ERROR_GEN_FAILURE, 31},
      {ERROR_IO_DEVICE, 31},
      {ERROR_SHARING_VIOLATION, 32},  // the system's number is kept
      // System numbers that would read as one of the run time's own are not passed on.
      {ERROR_TOO_MANY_SEMAPHORES, 31},  // 100
      {ERROR_SEM_USER_LIMIT, 31},       // 106
  };
  for (const auto& c : cases)
    EXPECT_EQ(plat::io::FromSystemError(c.err), c.code) << "error " << c.err;
}

// Why a COM port did not open: a port that another program holds is refused with
// ERROR_ACCESS_DENIED; other codes give the system's text without its line end.
TEST(DeviceErrorText, SaysWhichPortAndWhy) {
  EXPECT_EQ(plat::sys::DeviceErrorText("COM3", ERROR_ACCESS_DENIED),
            "COM3 is in use by another program");
  const std::string missing = plat::sys::DeviceErrorText("COM3", ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(missing.rfind("COM3: ", 0), 0u) << missing;
  EXPECT_GT(missing.size(), 8u) << missing;
  EXPECT_EQ(missing.find_first_of("\r\n"), std::string::npos) << missing;
  EXPECT_NE(missing.back(), '.') << missing;
}

TEST(FileNames, SplitAtEitherSlashAndAfterADrive) {
  const struct {
    std::string path;
    size_t at;
  } cases[] = {
      {"C:\\Daten\\netz.bmp", 8},   {"C:/Daten/netz.bmp", 8}, {"C:\\Daten/netz.bmp", 8},
      {"Daten/a\\netz.bmp", 7},     {"C:netz.bmp", 1},        {"netz.bmp", std::string::npos},
      {"\\\\server\\share\\x", 14},
  };
  for (const auto& c : cases) EXPECT_EQ(plat::sys::LastPathSeparator(c.path), c.at) << c.path;
}

TEST(FileNames, AreUtf8) {
  TempDir dir;
  const std::string name = dir.File("NetzLog_\xc3\xa4\xc3\xb6\xc3\xbc.txt");  // äöü
  plat::TextFile f;
  f.Assign(name);
  f.Rewrite();
  f.WriteLine("20000");
  f.Close();
  EXPECT_TRUE(std::filesystem::exists(dir.path / std::filesystem::u8path("NetzLog_äöü.txt")));
  EXPECT_TRUE(plat::sys::IsFile(name));
}

}  // namespace

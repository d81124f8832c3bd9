// A disk that fills up and frees again, for this process only (testsys::LimitFileSize):
// while the limit is set, writes beyond that many bytes into any file fail half-way or
// at once, as on a full disk (the run time's "Zu wenig Speicherplatz", 101). A test
// whose system has no such limit skips with the reason that Available gives.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/support/testsystem.h"

class FileSizeLimit {
 public:
  FileSizeLimit() = default;
  ~FileSizeLimit() { Lift(); }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  // False with the reason where the system cannot limit the size of files.
  static bool Available(std::string& why) {
    // A limit far above any test's files (1 TiB, or the most a 32-bit size can say).
    const size_t far = size_t(std::min<uint64_t>(uint64_t(1) << 40, SIZE_MAX));
    if (!testsys::LimitFileSize(far, why)) return false;
    testsys::UnlimitFileSize();
    return true;
  }
  void Set(size_t bytes) {
    std::string why;
    testsys::LimitFileSize(bytes, why);
  }
  void Lift() { testsys::UnlimitFileSize(); }
};

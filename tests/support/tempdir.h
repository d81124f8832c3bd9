// A temporary folder for a test, removed with everything in it afterwards.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "tests/support/testsystem.h"

struct TempDir {
  std::filesystem::path path;

  TempDir() {
    namespace fs = std::filesystem;
    std::random_device random;
    std::error_code ec;
    do {
      path = fs::temp_directory_path() / ("tavrolin-test-" + std::to_string(random()));
    } while (!fs::create_directory(path, ec));
  }
  ~TempDir() {
    namespace fs = std::filesystem;
    std::error_code ec;
    // Locked folders made by a test must be opened again to be removed.
    for (auto& entry : fs::recursive_directory_iterator(path, ec))
      if (entry.is_directory()) fs::permissions(entry.path(), fs::perms::owner_all, ec);
    fs::remove_all(path, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // Names are UTF-8, as in the program.
  std::string File(const std::string& name) const {
    return (path / std::filesystem::u8path(name)).string();
  }
  void Write(const std::string& name, const std::string& content) const {
    std::ofstream(File(name), std::ios::binary) << content;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(File(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  // A folder in which no file can be created, or "" when there is none to be had (see
  // testsys::UnwritableFolder).
  std::string UnwritableFolder() const {
    std::string why;
    return testsys::UnwritableFolder(path.string(), why);
  }
};

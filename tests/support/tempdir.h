// A temporary folder for a test, removed with everything in it afterwards.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

struct TempDir {
  std::filesystem::path path;

  TempDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tavrolin-test-XXXXXX").string();
    path = mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ec;
    // Locked folders made by a test must be opened again to be removed.
    for (auto& entry : std::filesystem::recursive_directory_iterator(path, ec))
      if (entry.is_directory()) chmod(entry.path().c_str(), 0700);
    std::filesystem::remove_all(path, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::string File(const std::string& name) const { return (path / name).string(); }
  void Write(const std::string& name, const std::string& content) const {
    std::ofstream(File(name), std::ios::binary) << content;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(File(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  // A folder in which no file can be created, or "" when there is none to be had: a
  // folder without write permission works unless we run as root, who passes the
  // permission bits; then sysfs, which refuses new files to everyone, stands in.
  std::string UnwritableFolder() const {
    if (geteuid() != 0) {
      std::string dir = File("locked");
      mkdir(dir.c_str(), 0555);
      return dir;
    }
    int fd = open("/sys/tavrolin-probe", O_WRONLY | O_CREAT, 0666);
    if (fd >= 0) {
      close(fd);
      unlink("/sys/tavrolin-probe");
      return "";
    }
    return errno == EACCES ? "/sys" : "";
  }
};

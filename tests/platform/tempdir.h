// A fresh directory per test, removed with everything in it afterwards.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavrolin-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ec;
    for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ec))
      if (entry.is_directory()) chmod(entry.path().c_str(), 0700);
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Dir() const { return path_; }
  std::string Path(const std::string& name) const { return path_ + "/" + name; }

  void Put(const std::string& name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  std::string Get(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // A folder in which no file can be created, or "" when there is none to be had: a
  // folder without write permission works unless we run as root, who passes the
  // permission bits; then sysfs, which refuses new files to everyone, stands in.
  std::string UnwritableFolder() const {
    if (geteuid() != 0) {
      std::string dir = Path("locked");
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

 private:
  std::string path_;
};

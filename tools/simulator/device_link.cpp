#include "tools/simulator/device_link.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace sim {

namespace {

std::string Reason(const std::string& path, const std::string& what) {
  return "cannot make the link " + path + ": " + what;
}

// A link that a simulator may have left: to a pseudo-terminal (Unix 98 slaves have majors
// 136 to 143), or to nothing any more.
bool LeftByASimulator(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return errno == ENOENT;
  const unsigned kind = major(st.st_rdev);
  return S_ISCHR(st.st_mode) && kind >= 136 && kind <= 143;
}

}  // namespace

DeviceLink::DeviceLink(const std::string& path, const std::string& terminal)
    : path_(path), terminal_(terminal) {
  struct stat st;
  if (lstat(path.c_str(), &st) == 0) {
    if (!S_ISLNK(st.st_mode)) throw std::runtime_error(Reason(path, "it exists and is no link"));
    if (!LeftByASimulator(path))
      throw std::runtime_error(Reason(path, "it is a link to something else than a terminal"));
  }
  // Made beside it and renamed into place, so that the name never leads elsewhere.
  const std::string made = path + ".tavrolin-sim-" + std::to_string(getpid());
  unlink(made.c_str());
  if (symlink(terminal.c_str(), made.c_str()) != 0)
    throw std::runtime_error(Reason(path, std::strerror(errno)));
  if (rename(made.c_str(), path.c_str()) != 0 || lstat(path.c_str(), &st) != 0) {
    const int error = errno;
    unlink(made.c_str());
    throw std::runtime_error(Reason(path, std::strerror(error)));
  }
  inode_ = st.st_ino;
  made_ = true;
}

void DeviceLink::Remove() {
  if (!std::exchange(made_, false)) return;
  struct stat st;
  char target[4096];
  const ssize_t n = readlink(path_.c_str(), target, sizeof target);
  if (lstat(path_.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && st.st_ino == inode_ &&
      n == static_cast<ssize_t>(terminal_.size()) && terminal_.compare(0, n, target, n) == 0)
    unlink(path_.c_str());
}

}  // namespace sim

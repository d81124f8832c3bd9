#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tests/support/testsystem.h"

namespace testsys {

// A folder without write permission works unless we run as root, who passes the
// permission bits; then sysfs, which refuses new files to everyone, stands in.
std::string UnwritableFolder(const std::string& scratch, std::string& why) {
  if (geteuid() != 0) {
    const std::string dir = scratch + "/locked";
    mkdir(dir.c_str(), 0555);
    return dir;
  }
  const int fd = open("/sys/tavrolin-probe", O_WRONLY | O_CREAT, 0666);
  if (fd >= 0) {
    close(fd);
    unlink("/sys/tavrolin-probe");
  } else if (errno == EACCES) {
    return "/sys";
  }
  why = "running as root, and /sys accepts new files";
  return "";
}

std::string FullDiskFile(std::string&) {
  return "/dev/full";
}

bool MakeLink(const std::string& target, const std::string& link, std::string& why) {
  if (symlink(target.c_str(), link.c_str()) == 0) return true;
  why = std::strerror(errno);
  return false;
}

bool UnderWine() {
  return false;
}

}  // namespace testsys

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "live/devicename.h"
#include "serial/serialport_linux.h"

namespace {

// Every pseudo-terminal slave is numbered by the kernel: the Unix 98 ones (in any devpts
// instance, majors 136 to 143), the old BSD-style ones (major 3), and /dev/ptmx, which
// opens a new one.
bool IsPseudoTerminal(const std::string& path, const struct stat& st) {
  if (!S_ISCHR(st.st_mode)) return false;
  const unsigned kind = major(st.st_rdev);
  if ((kind >= 136 && kind <= 143) || kind == 3) return true;
  if (kind == 5 && minor(st.st_rdev) == 2) return true;
  struct statfs fs;
  return statfs(path.c_str(), &fs) == 0 && fs.f_type == DEVPTS_SUPER_MAGIC;
}

// When the link file was made, or 0 where the file system does not say.
int64_t BornNs(const std::string& path) {
  struct statx st;
  if (statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &st) != 0 ||
      !(st.stx_mask & STATX_BTIME))
    return 0;
  return static_cast<int64_t>(st.stx_btime.tv_sec) * 1000000000 + st.stx_btime.tv_nsec;
}

}  // namespace

DeviceSight LookAtDevice(const std::string& deviceName) {
  const std::string path = linuxcomm::DevicePath(deviceName);
  DeviceSight sight;
  sight.leadsTo = path;
  struct stat name;
  if (lstat(path.c_str(), &name) == 0 && S_ISLNK(name.st_mode)) {
    sight.link = true;
    sight.linkInode = name.st_ino;
    sight.linkBornNs = BornNs(path);
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved)) sight.leadsTo = resolved;
  }
  struct stat node;
  if (stat(path.c_str(), &node) != 0) {
    // Gone, or a link that leads nowhere; what the system cannot tell, an open will.
    sight.present = errno != ENOENT && errno != ENOTDIR;
    return sight;
  }
  sight.present = true;
  sight.pseudoTerminal = IsPseudoTerminal(path, node);
  sight.node = node.st_rdev;
  sight.nodeInode = node.st_ino;
  return sight;
}

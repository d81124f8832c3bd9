// File kinds on POSIX systems: stat follows links, so a link to a FIFO is a FIFO.
#include <sys/stat.h>

#include "platform/fileinfo.h"

namespace plat {

FileKind KindOfFile(const std::string& name) {
  struct stat st;
  if (::stat(name.c_str(), &st) != 0) return FileKind::Missing;
  if (S_ISREG(st.st_mode)) return FileKind::Regular;
  if (S_ISDIR(st.st_mode)) return FileKind::Directory;
  if (S_ISFIFO(st.st_mode)) return FileKind::Fifo;
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return FileKind::Device;
  return FileKind::Other;
}

bool IdentityOfFile(const std::string& name, FileIdentity& id) {
  struct stat st;
  if (::stat(name.c_str(), &st) != 0) return false;
  id = {uint64_t(st.st_dev), uint64_t(st.st_ino)};
  return true;
}

}  // namespace plat

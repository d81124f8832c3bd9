/*
 * A single stat() decides; only ENOENT and ENOTDIR count as absence.
 */
#include "platform/pathexists.h"

#include <sys/stat.h>

#include <cerrno>

namespace plat {

bool PathExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

}  // namespace plat

// Whether a name in the file system leads to something, as cheaply as the system can
// tell: a recorder waiting for its device asks it every second.
#pragma once

#include <string>

namespace plat {

// True when `path` names an existing file, folder or device, through symlinks. False
// also for a dangling symlink; true when the system cannot tell (let an open say why).
bool PathExists(const std::string& path);

}  // namespace plat

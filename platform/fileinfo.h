// What a file name refers to, found without opening it. Opening a FIFO for reading
// waits until some writer appears, and a device can deliver without end, so whoever
// reads a chosen file to its end looks first.
#pragma once

#include <string>

namespace plat {

enum class FileKind {
  Missing,  // nothing by that name, or it cannot be looked at (opening it says why)
  Regular,
  Directory,
  Fifo,
  Device,  // character or block device
  Other,   // a socket and the like
};

FileKind KindOfFile(const std::string& name);

}  // namespace plat

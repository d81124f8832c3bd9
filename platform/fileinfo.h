// What a file name refers to, found without opening it. Opening a FIFO for reading
// waits until some writer appears, and a device can deliver without end, so whoever
// reads a chosen file to its end looks first.
#pragma once

#include <cstdint>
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

// What tells one file from every other, whatever name (or link) leads to it: the
// device or volume and the file's number on it.
struct FileIdentity {
  uint64_t device = 0, node = 0;
  bool operator<(const FileIdentity& o) const {
    return device != o.device ? device < o.device : node < o.node;
  }
  bool operator==(const FileIdentity& o) const { return device == o.device && node == o.node; }
};

// The identity of the file `name` leads to; false when there is none to be had (nothing
// there, or it cannot be looked at).
bool IdentityOfFile(const std::string& name, FileIdentity& id);

}  // namespace plat

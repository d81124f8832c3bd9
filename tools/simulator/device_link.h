// A name for the simulated device, as udev gives a USB adapter one in /dev/serial/by-id:
// a symbolic link to its terminal, made when the device is plugged in and removed when it
// goes. A recorder given the link finds the device again on a new terminal; given the
// terminal's own number, it must not, since that number goes to the next terminal opened.
#pragma once

#include <sys/types.h>

#include <string>

namespace sim {

class DeviceLink {
 public:
  // Makes `path` a link to `terminal`. A link already there is replaced only when it
  // leads to a pseudo-terminal or nowhere (left behind by a simulator that was killed);
  // anything else there is not ours: throws std::runtime_error with the reason.
  DeviceLink(const std::string& path, const std::string& terminal);
  ~DeviceLink() { Remove(); }
  DeviceLink(const DeviceLink&) = delete;
  DeviceLink& operator=(const DeviceLink&) = delete;

  // Removes the link while it is still the one made here.
  void Remove();

 private:
  std::string path_, terminal_;
  ino_t inode_ = 0;
  bool made_ = false;
};

}  // namespace sim

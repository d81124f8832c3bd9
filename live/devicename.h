// Whether a device name that lost its device leads to that device again. The kernel
// hands a freed pseudo-terminal's number to the next terminal anyone opens (a shell
// window, an ssh login), so a recorder that opened such a number again would take over
// someone else's terminal: its line settings, its input, a log of its keystrokes. A
// name is therefore reopened only when what it leads to can be the lost device.
#pragma once

#include <cstdint>
#include <string>

// What a device name leads to at one moment. LookAtDevice fills it, one function per
// system; a test's port fills it as the case wants.
struct DeviceSight {
  bool present = false;         // it leads to something (a dangling link does not)
  bool pseudoTerminal = false;  // ... to a pseudo-terminal
  bool link = false;            // the name itself is a symbolic link
  // The link itself, as a file: its inode, and when it was made (its birth time, 0 where
  // the file system keeps none), since a link removed and made again may get the inode
  // number the old one had. A link touched, given another owner, linked to, or renamed
  // away and back is still the same file.
  uint64_t linkInode = 0;
  int64_t linkBornNs = 0;
  // The node it leads to: its device number and inode.
  uint64_t node = 0;
  uint64_t nodeInode = 0;
  std::string leadsTo;  // the node's path, for messages
};

// What `deviceName` leads to now; as cheap as the system allows, since a recorder waiting
// for its device looks every second. On Windows a port name is always a device.
DeviceSight LookAtDevice(const std::string& deviceName);

enum class DeviceReturn {
  Absent,        // nothing there (yet)
  Back,          // the device again, as far as anything can tell: open it
  NotTheDevice,  // there, but it may be someone else's terminal: not opened
};

// A pseudo-terminal reached by its bare number (`opened` as seen when it was opened)
// never comes back: its number passes to the next terminal opened.
bool NeverBack(const DeviceSight& opened);

// Whether the name, seen `now`, leads to the device that was seen as `opened`. A real
// device node (/dev/ttyUSB0) or a link to one is back once it is there. A pseudo-terminal
// is back only through a link made anew since (another link file) or one that now leads to
// another node: a link still naming the lost terminal leads to whoever took its number,
// whatever was done to the link meanwhile that left it the same file.
DeviceReturn CompareSights(const DeviceSight& opened, const DeviceSight& now);

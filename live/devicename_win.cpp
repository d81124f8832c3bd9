#include "live/devicename.h"
#include "platform/pathexists.h"
#include "platform/system.h"

// A COM port is always a device: its name is not handed on to another program's
// terminal. A port name (Com3) is for Open to find; only a path is looked up.
DeviceSight LookAtDevice(const std::string& deviceName) {
  DeviceSight sight;
  sight.leadsTo = deviceName;
  sight.present =
      plat::sys::LastPathSeparator(deviceName) == std::string::npos || plat::PathExists(deviceName);
  return sight;
}

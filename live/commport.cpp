#include "live/commport.h"

#include "platform/pathexists.h"
#include "platform/system.h"

CommPort::CommPort(TComm& comm) : comm_(comm) {
  comm_.SetDeviceName("Com4");  // as stored; every Start names the device anew
  comm_.SetMonitorEvents(kAllCommEvents);
  comm_.SetBaudRate(br4800);
}

void CommPort::Open(const std::string& deviceName) {
  comm_.SetDeviceName(deviceName);
  comm_.Open();
}

bool CommPort::Present(const std::string& deviceName) const {
  // A port name (Com3) is for Open to find; only a path is looked up.
  return plat::sys::LastPathSeparator(deviceName) == std::string::npos ||
         plat::PathExists(deviceName);
}

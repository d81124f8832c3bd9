#include "live/commport.h"

#include <filesystem>
#include <system_error>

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
  if (deviceName.find('/') == std::string::npos) return true;
  std::error_code ec;
  return std::filesystem::exists(deviceName, ec) || ec;  // an error: let Open tell
}

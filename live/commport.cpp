#include "live/commport.h"

CommPort::CommPort(TComm& comm) : comm_(comm) {
  comm_.SetDeviceName("Com4");  // as stored; every Start names the device anew
  comm_.SetMonitorEvents(kAllCommEvents);
  comm_.SetBaudRate(br4800);
}

void CommPort::Open(const std::string& deviceName) {
  comm_.SetDeviceName(deviceName);
  comm_.Open();
}

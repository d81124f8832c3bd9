/*
 * Decides from two snapshots alone, without asking the system, whether a lost device's name may be
 * reopened.
 */
#include "live/devicename.h"

bool NeverBack(const DeviceSight& opened) {
  return opened.pseudoTerminal && !opened.link;
}

DeviceReturn CompareSights(const DeviceSight& opened, const DeviceSight& now) {
  if (!now.present) return DeviceReturn::Absent;
  if (!now.pseudoTerminal) return DeviceReturn::Back;
  if (!now.link || NeverBack(opened)) return DeviceReturn::NotTheDevice;
  // `!opened.link` here means the name was no pseudo-terminal when opened, since NeverBack has
  // already turned that case away.
  const bool madeAnew =
      !opened.link || now.linkInode != opened.linkInode || now.linkBornNs != opened.linkBornNs;
  const bool elsewhere = now.node != opened.node || now.nodeInode != opened.nodeInode;
  return madeAnew || elsewhere ? DeviceReturn::Back : DeviceReturn::NotTheDevice;
}

// The port field: an editable drop-down of Com1 ... Com9, then the serial devices the
// system has (platform/serialdevices.h), looked up again each time the list drops down,
// so an adapter plugged in meanwhile is offered. Typing keeps what was typed.
#pragma once

#include <QComboBox>

#include <string>

class TPortCombo : public QComboBox {
  Q_OBJECT
 public:
  static constexpr int kComPorts = 9;  // Com1 ... Com9: the entries the settings number

  explicit TPortCombo(QWidget* parent = nullptr);
  // Where the devices are looked up (/dev; tests give a folder of their own).
  void SetDeviceFolder(const std::string& folder);
  // The devices after the Com ports, as the system has them now; the field's text stays.
  void ListDevices();
  void showPopup() override;

 private:
  std::string deviceFolder_ = "/dev";
};

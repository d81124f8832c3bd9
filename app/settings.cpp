// The settings file "Tavrolin.Ini" next to the executable: read while the window is
// created, written while it is destroyed, each key applied right after it is read.
#include <QRadioButton>

#include <string>

#include "app/spinedit.h"
#include "app/tavrolin.h"
#include "platform/inifile.h"
#include "publish/mqttsettings.h"

void TForm1::ReadSettings() {
  plat::IniFile ini(IniFileName());
  SetComboPortItemIndex(ini.ReadInteger("Com", "Port", 0));
  // A device that is no Com port, kept beside Port (which older versions read alone).
  const std::string device = ini.ReadString("Com", "Device", "");
  if (ComboPortItemIndex() < 0 && !device.empty())
    ComboPort->setEditText(QString::fromStdString(device));
  SpinEditXMax->SetValue(ini.ReadInteger("Values", "XMax", 2));
  SetOuterTop(ini.ReadInteger("Values", "Top", 10));
  SetOuterLeft(ini.ReadInteger("Values", "Left", 10));
  SetOuterWidth(ini.ReadInteger("Values", "Width", FirstOuterWidth()));
  SetOuterHeight(ini.ReadInteger("Values", "Height", 300));
  KeepOnScreen();
  RadioSeriell->setChecked(ini.ReadBool("Values", "Serial", true));
  RadioDatei->setChecked(ini.ReadBool("Values", "File", false));
  S.YMin = ini.ReadFloat("Values", "YMin", 49.5);
  S.YMax = ini.ReadFloat("Values", "YMax", 50.5);
  // Read, never written: the section stays as the user wrote it.
  MqttConfig = ReadMqttSettings(ini);
}

int TForm1::StoredPortIndex() const {
  return ComboPortItemIndex() < TPortCombo::kComPorts ? ComboPortItemIndex() : -1;
}

void TForm1::WriteSettings() {
  plat::IniFile ini(IniFileName());
  QRect bounds = OuterBounds();
  ini.WriteInteger("Com", "Port", StoredPortIndex());
  // Device is written once it is needed, and from then on kept true.
  if (StoredPortIndex() < 0 || !ini.ReadString("Com", "Device", "").empty())
    ini.WriteString("Com", "Device", ComboPort->currentText().toStdString());
  ini.WriteInteger("Values", "XMax", SpinEditXMax->Value());
  ini.WriteBool("Values", "Serial", RadioSeriell->isChecked());
  ini.WriteBool("Values", "File", RadioDatei->isChecked());
  ini.WriteInteger("Values", "Top", bounds.top());
  ini.WriteInteger("Values", "Left", bounds.left());
  ini.WriteInteger("Values", "Width", bounds.width());
  ini.WriteInteger("Values", "Height", bounds.height());
  ini.WriteFloat("Values", "YMin", S.YMin);
  ini.WriteFloat("Values", "YMax", S.YMax);
}

#include "app/portcombo.h"

#include "platform/serialdevices.h"

TPortCombo::TPortCombo(QWidget* parent) : QComboBox(parent) {
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);
  for (int i = 1; i <= kComPorts; ++i) addItem(QString("Com%1").arg(i));
  setEditText("Com1");
  ListDevices();
}

void TPortCombo::SetDeviceFolder(const std::string& folder) {
  deviceFolder_ = folder;
  ListDevices();
}

void TPortCombo::ListDevices() {
  const QString text = currentText();
  const int index = currentIndex();
  const QString chosen = index >= 0 ? itemText(index) : QString();
  while (count() > kComPorts) removeItem(count() - 1);
  for (const std::string& device : plat::SerialDevices(deviceFolder_))
    addItem(QString::fromStdString(device));
  // Removing the chosen entry would change the field; it keeps its own entry if that is
  // still listed, and its text in any case.
  int again = findText(chosen, Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (index >= 0 && again >= 0) setCurrentIndex(again);
  setEditText(text);
}

void TPortCombo::showPopup() {
  ListDevices();
  QComboBox::showPopup();
}

#include "app/portcombo.h"

#include <QAbstractItemView>

#include <algorithm>

#include "platform/serialdevices.h"

namespace {
constexpr int kListMargin = 24;  // the entries' padding and a scroll bar
}  // namespace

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
  // The field is narrow; the list is as wide as its longest name, so each can be read.
  int widest = 0;
  for (int i = 0; i < count(); ++i)
    widest = std::max(widest, fontMetrics().horizontalAdvance(itemText(i)));
  view()->setMinimumWidth(widest + kListMargin);
}

void TPortCombo::showPopup() {
  ListDevices();
  QComboBox::showPopup();
}

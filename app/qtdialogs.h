// The program's modal boxes and file dialogs, shown with Qt.
#pragma once

#include <QString>

#include "platform/dialogs.h"

class QWidget;

class QtDialogs : public plat::Dialogs {
 public:
  void ShowMessage(const std::string& text) override;
  bool Confirm(const std::string& caption, const std::string& text) override;
  bool ChooseFile(const plat::FileDialogOptions& options, std::string& fileName) override;

  // "txt|*.txt|alle|*.*" becomes "txt (*.txt);;alle (*.*)".
  static QString QtFilter(const std::string& filter);
};

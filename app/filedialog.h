// The open and save dialogs of the main window: a filter and the full name chosen
// last, which the dialog offers again the next time.
#pragma once

#include <string>

#include "platform/dialogs.h"

struct TFileDialog {
  std::string Filter;
  bool Save = false;
  std::string FileName;

  // Shows the dialog; false when the user cancels (FileName then stays as it was).
  bool Execute() { return plat::CurrentDialogs().ChooseFile({Filter, Save}, FileName); }
};

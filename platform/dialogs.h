// The seam through which every modal box and dialog is shown. The program installs the
// Qt implementation; tests install one that records what was shown and answers it.
#pragma once

#include <string>

namespace plat {

// A window that can be shown modally (the start-time dialog).
class ModalWindow {
 public:
  virtual ~ModalWindow() = default;
  virtual void ExecModal() = 0;
};

struct FileDialogOptions {
  std::string filter;  // "txt|*.txt|alle|*.*": pairs of caption and pattern
  bool save = false;
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // Modal message box with an OK button.
  virtual void ShowMessage(const std::string& text) = 0;
  // Confirmation box with the buttons "&Ja" and "&Nein"; true only for "&Ja".
  virtual bool Confirm(const std::string& caption, const std::string& text) = 0;
  // File dialog; `fileName` comes in as the name to offer and goes out as the full
  // name chosen. False when the user cancels.
  virtual bool ChooseFile(const FileDialogOptions& options, std::string& fileName) = 0;
  // Shows a window modally and returns when it has been closed.
  virtual void ShowModal(ModalWindow& window) { window.ExecModal(); }
};

// The installed dialogs; before anything is installed, messages go to standard error.
Dialogs& CurrentDialogs();
void SetDialogs(Dialogs* dialogs);
// Dialogs for the calling thread alone, ahead of the installed ones (a worker that keeps
// its messages for later); nullptr ends that.
void SetThreadDialogs(Dialogs* dialogs);

inline void ShowMessage(const std::string& text) {
  CurrentDialogs().ShowMessage(text);
}

}  // namespace plat

// The window's real message boxes on the offscreen screen, each caught and closed as
// soon as it is up; the open dialog answers `file`, the start-time question of a log
// without header 15.03.2024 14:03:27. For replays of hostile logs through the window.
#pragma once

#include <QLineEdit>

#include <string>
#include <vector>

#include "app/qtdialogs.h"
#include "app/zeit_u.h"
#include "tests/support/shownbox.h"

class WindowBoxes : public QtDialogs {
 public:
  std::string file;  // the open dialog's answer
  std::vector<ShownBox> shown;

  void ShowMessage(const std::string& text) override {
    shown.emplace_back();
    CloseNextBox(shown.back());
    QtDialogs::ShowMessage(text);
  }
  bool ChooseFile(const plat::FileDialogOptions&, std::string& fileName) override {
    fileName = file;
    return true;
  }
  void ShowModal(plat::ModalWindow& window) override {
    auto& f2 = dynamic_cast<TForm2&>(window);
    f2.EditStartZeit->setText("14:03:27");
    f2.EditDatum->setText("15.03.2024");
    f2.ButtonOKClick();
  }
};

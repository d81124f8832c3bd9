// A main window in a folder of its own, with scripted dialogs and a clock that stands
// still where the test puts it.
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/tavrolin.h"
#include "app/zeit_u.h"
#include "platform/datetime.h"
#include "platform/numtext.h"
#include "tests/support/tempdir.h"
#include "tests/support/testdialogs.h"

class WindowFixture : public ::testing::Test {
 protected:
  TempDir dir;
  TestDialogs dialogs;
  plat::FixedClock clock{{2024, 3, 15, 14, 3, 27, 0}};
  std::unique_ptr<TForm2> form2;
  std::unique_ptr<TForm1> form;

  WindowFixture() {
    plat::SetClock(&clock);
    plat::SetDecimalSeparator('.');
  }
  ~WindowFixture() override {
    form.reset();
    form2.reset();
    Form1 = nullptr;
    Form2 = nullptr;
    plat::SetClock(nullptr);
    plat::SetDecimalSeparator('.');
  }

  // Creates the windows, with `ini` as the settings file when given.
  TForm1& Create(const std::string& ini = {}) {
    if (!ini.empty()) dir.Write("Tavrolin.Ini", ini);
    form2 = std::make_unique<TForm2>();
    Form2 = form2.get();
    form = std::make_unique<TForm1>(dir.path.string());
    Form1 = form.get();
    // The port list offers the devices of the test's own folder, not the machine's.
    form->ComboPort->SetDeviceFolder(dir.File("dev"));
    return *form;
  }

  // Closes and destroys the main window; returns the settings file it wrote.
  std::string CloseAndDestroy() {
    form->close();
    form.reset();
    Form1 = nullptr;
    return dir.Read("Tavrolin.Ini");
  }
};

// What the fuzz targets share: a check that stops the run with a message (libFuzzer
// then keeps the input), a file to hand bytes over in, and dialogs that stay silent.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/dialogs.h"
#include "tests/support/tempdir.h"

#define FUZZ_CHECK(condition)                                                            \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                      \
    }                                                                                    \
  } while (0)

namespace fuzz {

// One temporary folder for the whole run, removed when the run ends.
inline const TempDir& Folder() {
  static const TempDir dir;
  return dir;
}

// Messages and questions are answered at once, as a user who clicks OK and No.
class SilentDialogs : public plat::Dialogs {
 public:
  void ShowMessage(const std::string&) override {}
  bool Confirm(const std::string&, const std::string&) override { return false; }
  bool ChooseFile(const plat::FileDialogOptions&, std::string&) override { return false; }
};

inline void SilenceDialogs() {
  static SilentDialogs dialogs;
  plat::SetDialogs(&dialogs);
}

}  // namespace fuzz

/*
 * Picks the dialogs a caller gets: its thread's own if set, else those installed for the process,
 * which start out as console output.
 */
#include "platform/dialogs.h"

#include <cstdio>

namespace plat {

namespace {
// Without a window system nothing can be asked: messages are printed, questions declined.
class ConsoleDialogs : public Dialogs {
 public:
  void ShowMessage(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
  bool Confirm(const std::string&, const std::string& text) override {
    std::fprintf(stderr, "%s\n", text.c_str());
    return false;
  }
  bool ChooseFile(const FileDialogOptions&, std::string&) override { return false; }
};

ConsoleDialogs g_console;
// Never null, since SetDialogs puts the console back for nullptr. Neither pointer owns its object,
// so an installer must keep it alive meanwhile.
Dialogs* g_dialogs = &g_console;
thread_local Dialogs* t_dialogs = nullptr;
}  // namespace

Dialogs& CurrentDialogs() {
  return t_dialogs ? *t_dialogs : *g_dialogs;
}
void SetThreadDialogs(Dialogs* dialogs) {
  t_dialogs = dialogs;
}
void SetDialogs(Dialogs* dialogs) {
  g_dialogs = dialogs ? dialogs : &g_console;
}

}  // namespace plat

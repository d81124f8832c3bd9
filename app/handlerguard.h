// Where Qt calls into the program: an error that a handler does not catch ends the
// handler, its message is shown in a modal box, and the program goes on with the state
// reached so far. No exception ever crosses Qt's event loop.
#pragma once

#include <exception>
#include <utility>

#include "platform/dialogs.h"

template <typename Handler>
void Guarded(Handler&& handler) {
  try {
    std::forward<Handler>(handler)();
  } catch (const std::exception& e) {
    plat::ShowMessage(e.what());
  }
}

// The application object. Handlers catch their own errors (handlerguard.h); this is the
// last stop for an error from anywhere else Qt calls into the program, so that no
// exception ever crosses Qt's event loop.
#pragma once

#include <QApplication>

#include <exception>

#include "platform/dialogs.h"

class TApplication : public QApplication {
 public:
  using QApplication::QApplication;

  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
      plat::ShowMessage(e.what());
    } catch (...) {
      plat::ShowMessage("Unknown error");
    }
    return false;
  }
};

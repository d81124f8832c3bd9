/*
 * Watches the stop-signal descriptor through a notifier that the window owns, so the watching ends
 * with the window.
 */
#include "app/stopsignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QWidget>

#include <unistd.h>

#include "platform/stopsignal.h"

void CloseOnStopSignals(QWidget& window) {
  plat::CatchStopSignals();
  const int fd = plat::StopSignalDescriptor();
  if (fd < 0) return;
  auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, &window);
  QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window, fd] {
    char bytes[64];
    // Drains every pending byte, as leftovers would fire the notifier again; the descriptor must
    // be non-blocking, or the last read hangs the event loop.
    while (read(fd, bytes, sizeof bytes) > 0) {
    }
    window.close();
    QCoreApplication::quit();
  });
}

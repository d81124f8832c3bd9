// A request to end the program (SIGTERM at a logout or from the service manager, SIGHUP,
// SIGINT) closes the main window as its close button does: the log is written and
// closed and the settings are saved, where the signal itself would end the process at
// once. The signal only writes to a pipe (platform/stopsignal.h); the event loop reads
// it and closes the window, and ends every loop running, a modal box's too.
#pragma once

class QWidget;

// Catches the requests to end from now on and closes `window` at each.
void CloseOnStopSignals(QWidget& window);

// The requests to end a program (Ctrl+C, the service manager's stop, a logout), so that
// its loop can end the recording cleanly instead of the process ending in the middle of
// a write.
#pragma once

namespace plat {

// From now on SIGINT, SIGTERM and SIGHUP (on Windows: the console's Ctrl+C, Ctrl+Break and close,
// log-off and shut-down) no longer end the process but are remembered, every one of them;
// a file that reaches the process's size limit fails its write like a full disk instead
// of ending the process (SIGXFSZ). Call once, from the main thread, before other threads
// start.
void CatchStopSignals();
// True once a request to end has arrived.
bool StopRequested();
// A descriptor that becomes readable when a request to end arrives, for an event loop to
// watch (each request leaves a byte to read; reading them is the watcher's). -1 where the
// system has none (Windows) or before CatchStopSignals.
int StopSignalDescriptor();

// From now on a file that reaches the process's size limit fails its write like a full
// disk instead of ending the process (SIGXFSZ; nothing to do on Windows). For programs
// that leave the requests to end as they are.
void IgnoreFileSizeSignal();

}  // namespace plat

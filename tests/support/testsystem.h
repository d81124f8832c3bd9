// What the tests need from the system around the program, for the cases that differ
// between systems: one file per system (testsystem_posix.cpp, testsystem_win.cpp),
// chosen in tests/CMakeLists.txt. Where a system has nothing of the kind, the function
// says why, and the test skips with that reason.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace testsys {

// A folder in which no file can be created, made inside `scratch` where permissions
// allow it; "" with the reason in `why` when there is none to be had.
std::string UnwritableFolder(const std::string& scratch, std::string& why);

// The name of a file that opens for writing but takes no byte for want of space; ""
// with the reason in `why` when the system has none.
std::string FullDiskFile(std::string& why);

// Makes `link` another name for the existing file `target`; false with the reason.
bool MakeLink(const std::string& target, const std::string& link, std::string& why);

// Makes a FIFO at `path`; false with the reason where the system has none.
bool MakeFifo(const std::string& path, std::string& why);
// True when `path` is a FIFO.
bool IsFifo(const std::string& path);
// Opens the FIFO at `path` at both ends at once and closes it again, which sets free
// whoever waits for a partner on it.
void KickFifo(const std::string& path);
// Opens the FIFO at `path` for writing without waiting and closes it again: true when a
// reader was waiting on it (it then reads an empty file).
bool WakeFifoReader(const std::string& path);
// Makes a local socket bound to `path` (closed again; the name stays); false with the
// reason.
bool MakeSocket(const std::string& path, std::string& why);

// A disk that fills up at `bytes`, for this process only: while the limit is set, writes
// beyond that many bytes into any file fail half-way or at once, as on a full disk.
// False with the reason where the system has no such limit.
bool LimitFileSize(size_t bytes, std::string& why);
// Lifts the limit again.
void UnlimitFileSize();
// The null device: takes what is written, reads as empty.
std::string NullDevice();

// Runs the program `exe` with `args` and waits for it; what it prints is thrown away.
// Its exit status, or -1 when it could not be started or did not end by itself.
int RunQuietly(const std::string& exe, const std::vector<std::string>& args);

// Gives the process the time zone of the POSIX rules `rules` (such as
// "CET-1CEST,M3.5.0,M10.5.0/3"); false with the reason where a process cannot have a zone
// of its own. RestoreZone puts back the zone it had before the first call.
bool SetZone(const char* rules, std::string& why);
void RestoreZone();
// The machine's name, asked of the system in another way than the program asks.
std::string MachineName();

// True for a Windows program running under Wine, whose devices behave as Linux's do.
bool UnderWine();

}  // namespace testsys

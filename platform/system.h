// What the run-time layer needs from the operating system, one function each. One file
// per system implements them (system_posix.cpp, system_win.cpp), chosen in CMake; the
// rest of the program never sees which system it runs on.
//
// File operations work on bytes: nothing is converted on the way in or out (no text
// mode). They return 0 or the run time's I/O error number (errors.h, namespace io),
// mapped by io::FromSystemError from the system's own code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/datetime.h"

namespace plat::sys {

// An open file: a descriptor, or a handle on Windows (pointer-sized); kNoFile for none.
using FileHandle = std::intptr_t;
inline constexpr FileHandle kNoFile = -1;

enum class OpenMode {
  Read,     // an existing file, for reading from the start
  Rewrite,  // created or emptied, for writing
  Update,   // created when missing, for writing from the start without emptying it
  Create,   // created new, for writing; a name that is taken gives io::kFileExists
};

// Opens `name`; other programs may read and write the file meanwhile. A folder gives
// io::kAccessDenied, a name in a folder that does not exist io::kPathNotFound.
int Open(const std::string& name, OpenMode mode, FileHandle& file);
// Reads up to `size` bytes into `buffer`; `got` is 0 at the end of the file.
int Read(FileHandle file, void* buffer, size_t size, size_t& got);
// Writes up to `size` bytes; `written` is at least 1 when it returns 0. A full disk
// gives io::kDiskFull.
int Write(FileHandle file, const void* data, size_t size, size_t& written);
// Cuts the file to `size` bytes.
int Truncate(FileHandle file, uint64_t size);
// Has the system put the file's data on the disk; 0 at once for a file without one (a
// device, a pipe).
int Sync(FileHandle file);
// Releases the file, also when it reports an error.
int Close(FileHandle file);

// True while `name` still names the open `file` (it was not removed, renamed or replaced
// by another file since it was opened).
bool Names(const std::string& name, FileHandle file);
// Removes the file `name`.
int Remove(const std::string& name);
// Renames `from` to `to`, replacing a file `to` whole; the two are in one folder.
int Replace(const std::string& from, const std::string& to);

// True when `name` is there and is not a folder.
bool IsFile(const std::string& name);
// Position of the last character in `path` that separates folders ('/', on Windows
// also '\' and the ':' after a drive letter); npos when there is none.
size_t LastPathSeparator(const std::string& path);

// The local wall clock, to the millisecond, and the minutes by which it is ahead of UTC
// at that moment.
LocalTime LocalNow(int* utcOffsetMinutes = nullptr);

// The decimal separator of the user's regional settings; '.' when it is not a single
// character.
char UserDecimalSeparator();

// Why a device could not be opened, for a message: "/dev/ttyUSB0: No such file or
// directory", or "/dev/ttyUSB0 is in use by another program". `code` is the system's
// own (errno; GetLastError() on Windows); the reason is English whatever the user's
// language.
std::string DeviceErrorText(const std::string& device, int code);

}  // namespace plat::sys

// The run-time layer's system functions on Windows, straight on the Win32 API: files are
// handles without a text mode, and their errors are the system's own codes.
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <system_error>

#include "platform/errors.h"
#include "platform/system.h"
#include "platform/widename_win.h"

namespace plat {

namespace {
// The last code given to io::FromSystemError on this thread. A success does not clear it, so
// io::LastSystemReason is meaningful only right after a failure.
thread_local int gLastError = 0;
}

std::string io::LastSystemReason() {
  return gLastError ? std::system_category().message(gLastError) : std::string();
}

// Notes the raw code before mapping it, because several system codes fold into one run-time number
// and the reason text needs the original.
int io::FromSystemError(int err) {
  gLastError = err;
  switch (err) {
    case ERROR_FILE_NOT_FOUND:
      return kFileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
      return kPathNotFound;
    case ERROR_TOO_MANY_OPEN_FILES:
      return kTooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
      return kAccessDenied;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL:
    case ERROR_FILE_TOO_LARGE:
      return kDiskFull;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return kFileExists;
    case ERROR_NOT_READY:
    case ERROR_CRC:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE:
      return kGeneralFailure;
    default:
      // Keep the system's number, unless it would read as one of the numbers above.
      if ((err >= 2 && err <= 5) || (err >= 100 && err <= 106)) return kGeneralFailure;
      // ERROR_SHARING_VIOLATION, for instance, is 32, has no case above and comes back as 32.
      return err;
  }
}

namespace sys {

namespace {

std::wstring Wide(const std::string& text) {
  return WideName(text);
}

// kNoFile (-1) converts to the same value as INVALID_HANDLE_VALUE.
HANDLE Handle(FileHandle file) {
  return reinterpret_cast<HANDLE>(file);
}

// Call this directly after the function that failed: another Win32 call in between may replace the
// thread's error code.
int LastError() {
  return io::FromSystemError(static_cast<int>(GetLastError()));
}

// One call moves at most this much, well inside a DWORD.
constexpr size_t kMaxChunk = size_t{1} << 30;

}  // namespace

// The share flags leave out FILE_SHARE_DELETE, so while the file is open here, other programs'
// attempts to delete or rename it are refused.
int Open(const std::string& name, OpenMode mode, FileHandle& file) {
  const DWORD access = mode == OpenMode::Read ? GENERIC_READ : GENERIC_WRITE;
  const DWORD creation = mode == OpenMode::Read      ? OPEN_EXISTING
                         : mode == OpenMode::Rewrite ? CREATE_ALWAYS
                         : mode == OpenMode::Create  ? CREATE_NEW
                                                     : OPEN_ALWAYS;
  // A folder cannot be opened this way: it fails with ERROR_ACCESS_DENIED.
  const HANDLE h = CreateFileW(Wide(name).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
  // Only the handle tells success: CREATE_ALWAYS and OPEN_ALWAYS set ERROR_ALREADY_EXISTS even
  // when they succeed on an existing file. On failure `file` keeps the caller's value.
  if (h == INVALID_HANDLE_VALUE) return LastError();
  file = reinterpret_cast<FileHandle>(h);
  return 0;
}

int Read(FileHandle file, void* buffer, size_t size, size_t& got) {
  DWORD n = 0;
  // Without the cap a size of exactly 4 GiB would become 0 as a DWORD, and the empty read would
  // look like the end of the file.
  if (!ReadFile(Handle(file), buffer, static_cast<DWORD>(std::min(size, kMaxChunk)), &n, nullptr)) {
    const DWORD err = GetLastError();
    // A pipe whose writer has closed its end reports ERROR_BROKEN_PIPE; for the reader that is the
    // end of the data, so `got` becomes 0 without an error.
    if (err != ERROR_HANDLE_EOF && err != ERROR_BROKEN_PIPE) return io::FromSystemError(err);
    n = 0;
  }
  got = n;
  return 0;
}

int Write(FileHandle file, const void* data, size_t size, size_t& written) {
  DWORD n = 0;
  if (!WriteFile(Handle(file), data, static_cast<DWORD>(std::min(size, kMaxChunk)), &n, nullptr))
    return LastError();
  // A success that moved nothing counts as a full disk; otherwise a caller that loops until all
  // bytes are out would never finish.
  if (n == 0 && size > 0) return io::FromSystemError(ERROR_DISK_FULL);
  written = n;
  return 0;
}

// Sets the end through the handle, without moving the file position. A size beyond the present end
// would extend the file instead of failing.
int Truncate(FileHandle file, uint64_t size) {
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
  return SetFileInformationByHandle(Handle(file), FileEndOfFileInfo, &end, sizeof end)
             ? 0
             : LastError();
}

int Sync(FileHandle file) {
  // On a pipe the flush would wait for the reader.
  if (GetFileType(Handle(file)) != FILE_TYPE_DISK) return 0;
  // FlushFileBuffers needs a handle with write access, so this is for files opened in one of the
  // writing modes.
  return FlushFileBuffers(Handle(file)) ? 0 : LastError();
}

int Close(FileHandle file) {
  return CloseHandle(Handle(file)) ? 0 : LastError();
}

bool Names(const std::string& name, FileHandle file) {
  // Opens whatever has the name now, asking for attributes only so that the sharing mode of the
  // open file does not stand in the way; the backup flag lets a folder open too, which then
  // compares as different. Volume serial number and file index identify the file itself, so
  // another spelling of the same path still matches.
  const HANDLE named = CreateFileW(Wide(name).c_str(), FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (named == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION a{}, b{};
  const bool same = GetFileInformationByHandle(named, &a) &&
                    GetFileInformationByHandle(Handle(file), &b) &&
                    a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
                    a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
  CloseHandle(named);
  return same;
}

int Remove(const std::string& name) {
  return DeleteFileW(Wide(name).c_str()) ? 0 : LastError();
}

// Without MOVEFILE_COPY_ALLOWED a move to another volume fails instead of turning into a copy,
// which could leave a half-written `to`.
int Replace(const std::string& from, const std::string& to) {
  return MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_REPLACE_EXISTING) ? 0
                                                                                      : LastError();
}

bool IsFile(const std::string& name) {
  const DWORD attributes = GetFileAttributesW(Wide(name).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

size_t LastPathSeparator(const std::string& path) {
  const size_t at = path.find_last_of("/\\");
  if (at != std::string::npos) return at;
  // Reached only without a slash: "C:log.txt" gives 1, while "C:\logs\a.txt" has already given 7.
  // The cast matters because isalpha is undefined for negative char values.
  const bool drive =
      path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]));
  return drive ? 1 : std::string::npos;
}

LocalTime LocalNow(int* utcOffsetMinutes) {
  // One reading of UTC made local, so that the offset belongs to the very moment.
  FILETIME utc, local;
  GetSystemTimeAsFileTime(&utc);
  SYSTEMTIME u, t;
  if (!FileTimeToSystemTime(&utc, &u) || !SystemTimeToTzSpecificLocalTime(nullptr, &u, &t) ||
      !SystemTimeToFileTime(&t, &local)) {
    GetLocalTime(&t);
    if (utcOffsetMinutes) *utcOffsetMinutes = 0;
  } else if (utcOffsetMinutes) {
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    auto ticks = [](const FILETIME& f) {
      return (static_cast<long long>(f.dwHighDateTime) << 32) | f.dwLowDateTime;
    };
    // 100 ns ticks; local time has the milliseconds of the reading, so round to minutes.
    const long long diff = ticks(local) - ticks(utc);
    // At one hour ahead, a reading 0.9 ms past the second gives 35,999,991,000 ticks, as the local
    // side lost that 0.9 ms. Plain division would give 59 minutes; adding half a minute first
    // gives 60. Division truncates towards zero, so for a negative difference the half is
    // subtracted.
    const long long minute = 60LL * 10000000LL;
    *utcOffsetMinutes = static_cast<int>((diff + (diff < 0 ? -minute / 2 : minute / 2)) / minute);
  }
  return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds};
}

char UserDecimalSeparator() {
  wchar_t text[8] = {};
  const int n = GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, text, 8);
  // The count includes the terminating null, so 2 means exactly one character; a failed call
  // returns 0 and falls back to '.'. The range check keeps the cast to char lossless.
  return n == 2 && text[0] > 0 && text[0] < 128 ? static_cast<char>(text[0]) : '.';
}

std::string DeviceErrorText(const std::string& device, int code) {
  // A COM port that another program holds refuses every other open.
  if (code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION)
    return device + " is in use by another program";
  // English where the system has it, else in the system's language.
  char* text = nullptr;
  const DWORD flags =
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  DWORD n = 0;
  for (DWORD language : {DWORD(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)), DWORD(0)}) {
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the buffer argument is really the address of a pointer,
    // hence the cast; the system allocates the text, which LocalFree must release after it has
    // been copied.
    n = FormatMessageA(flags, nullptr, static_cast<DWORD>(code), language,
                       reinterpret_cast<char*>(&text), 0, nullptr);
    if (n) break;
  }
  std::string reason = n ? std::string(text, n) : "error " + std::to_string(code);
  if (text) LocalFree(text);
  // System messages end in a full stop and a line break, which would sit badly inside a longer
  // message.
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                             reason.back() == ' ' || reason.back() == '.'))
    reason.pop_back();
  return device + ": " + reason;
}

}  // namespace sys
}  // namespace plat

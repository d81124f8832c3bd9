// The run-time layer's system functions on Linux and other POSIX systems.
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/errors.h"
#include "platform/system.h"

namespace plat {

namespace {
thread_local int gLastError = 0;
}

std::string io::LastSystemReason() {
  return gLastError ? std::strerror(gLastError) : std::string();
}

int io::FromSystemError(int err) {
  gLastError = err;
  switch (err) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case EINVAL:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return kAccessDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskFull;
    case EIO:
      return kGeneralFailure;
    case EEXIST:
      return kFileExists;
    default:
      // Keep the system's number, unless it would read as one of the numbers above.
      if ((err >= 2 && err <= 5) || (err >= 100 && err <= 106)) return kGeneralFailure;
      return err;
  }
}

namespace sys {

namespace {

bool FolderExists(const std::string& name) {
  const size_t slash = name.rfind('/');
  const std::string dir = slash == std::string::npos ? "."
                          : slash == 0               ? "/"
                                                     : name.substr(0, slash);
  struct stat st;
  return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A name in a folder that does not exist is an invalid name, not a missing file.
int OpenError(int err, const std::string& name) {
  const int code = io::FromSystemError(err);
  return err == ENOENT && !FolderExists(name) ? io::kPathNotFound : code;
}

int Fd(FileHandle file) {
  return static_cast<int>(file);
}

}  // namespace

int Open(const std::string& name, OpenMode mode, FileHandle& file) {
  const int flags = mode == OpenMode::Read      ? O_RDONLY
                    : mode == OpenMode::Rewrite ? O_WRONLY | O_CREAT | O_TRUNC
                    : mode == OpenMode::Create  ? O_WRONLY | O_CREAT | O_EXCL
                                                : O_WRONLY | O_CREAT;
  int fd;
  do {
    fd = ::open(name.c_str(), flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return OpenError(errno, name);
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return io::FromSystemError(EISDIR);  // a folder opened as a file
  }
  file = fd;
  return 0;
}

int Read(FileHandle file, void* buffer, size_t size, size_t& got) {
  ssize_t n;
  do {
    n = ::read(Fd(file), buffer, size);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return io::FromSystemError(errno);
  got = static_cast<size_t>(n);
  return 0;
}

int Write(FileHandle file, const void* data, size_t size, size_t& written) {
  ssize_t n;
  do {
    n = ::write(Fd(file), data, size);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return io::FromSystemError(errno);
  if (n == 0 && size > 0) return io::FromSystemError(ENOSPC);
  written = static_cast<size_t>(n);
  return 0;
}

int Truncate(FileHandle file, uint64_t size) {
  return ::ftruncate(Fd(file), static_cast<off_t>(size)) == 0 ? 0 : io::FromSystemError(errno);
}

int Sync(FileHandle file) {
  if (::fdatasync(Fd(file)) == 0 || errno == EINVAL) return 0;
  return io::FromSystemError(errno);
}

int Close(FileHandle file) {
  // The descriptor is gone even when close reports an error, so it is never retried.
  if (::close(Fd(file)) != 0 && errno != EINTR) return io::FromSystemError(errno);
  return 0;
}

bool Names(const std::string& name, FileHandle file) {
  struct stat named, open;
  return ::stat(name.c_str(), &named) == 0 && ::fstat(Fd(file), &open) == 0 &&
         named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

int Remove(const std::string& name) {
  return ::unlink(name.c_str()) == 0 ? 0 : io::FromSystemError(errno);
}

int Replace(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : io::FromSystemError(errno);
}

bool IsFile(const std::string& name) {
  struct stat st;
  return ::stat(name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

size_t LastPathSeparator(const std::string& path) {
  return path.rfind('/');
}

LocalTime LocalNow(int* utcOffsetMinutes) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::tm tm{};
  localtime_r(&now.tv_sec, &tm);
  if (utcOffsetMinutes) *utcOffsetMinutes = static_cast<int>(tm.tm_gmtoff / 60);
  return {tm.tm_year + 1900,
          tm.tm_mon + 1,
          tm.tm_mday,
          tm.tm_hour,
          tm.tm_min,
          tm.tm_sec,
          static_cast<int>(now.tv_nsec / 1000000)};
}

char UserDecimalSeparator() {
  // Read the user's numeric convention without leaving the process in that locale.
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  char sep = '.';
  if (std::setlocale(LC_NUMERIC, "")) {
    const char* radix = nl_langinfo(RADIXCHAR);
    if (radix && radix[0] && !radix[1]) sep = radix[0];
  }
  std::setlocale(LC_NUMERIC, saved.c_str());
  return sep;
}

std::string DeviceErrorText(const std::string& device, int code) {
  // The serial component takes a device for itself alone (flock, TIOCEXCL): EBUSY means
  // another program has it.
  if (code == EBUSY) return device + " is in use by another program";
  // The C locale's texts are English; the user's locale stays as it is.
  static const locale_t english = newlocale(LC_MESSAGES_MASK, "C", locale_t(0));
  const char* text = english ? strerror_l(code, english) : nullptr;
  return device + ": " + (text ? text : "error " + std::to_string(code));
}

}  // namespace sys
}  // namespace plat

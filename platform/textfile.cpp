#include "platform/textfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/errors.h"

namespace plat {

namespace {

constexpr size_t kMinReadBuffer = 4096;

[[noreturn]] void Fail(int code) {
  throw EInOutError(code);
}

bool FolderExists(const std::string& name) {
  auto slash = name.rfind('/');
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
  struct stat st;
  return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A name in a directory that does not exist is an invalid name, not a missing file.
int OpenErrorCode(int err, const std::string& name) {
  if (err == ENOENT && !FolderExists(name)) return io::kPathNotFound;
  return io::FromErrno(err);
}

}  // namespace

TextFile::TextFile(size_t bufferSize) : bufferSize_(std::max<size_t>(bufferSize, 1)) {}

TextFile::~TextFile() {
  if (mode_ == Mode::Output) {
    try {
      WriteBuffer();
    } catch (...) {
      // Nobody is left to tell.
    }
  }
  Release();
}

void TextFile::Assign(const std::string& name) {
  name_ = name;
  if (IsOpen()) Close();
}

void TextFile::Rewrite() {
  Open(O_WRONLY | O_CREAT | O_TRUNC, Mode::Output);
}

void TextFile::Reset() {
  Open(O_RDONLY, Mode::Input);
}

void TextFile::Open(int flags, Mode mode) {
  if (IsOpen()) Close();
  int fd;
  do {
    fd = ::open(name_.c_str(), flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) Fail(OpenErrorCode(errno, name_));
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    Fail(io::kAccessDenied);  // a folder opened as a file
  }
  fd_ = fd;
  mode_ = mode;
  buffer_.assign(mode == Mode::Input ? std::max(bufferSize_, kMinReadBuffer) : bufferSize_, 0);
  pos_ = end_ = 0;
  written_ = lineEnd_ = 0;
}

void TextFile::Require(Mode mode) const {
  if (mode_ == Mode::Closed) Fail(io::kFileNotOpen);
  if (mode_ != mode) Fail(mode == Mode::Input ? io::kNotOpenForInput : io::kNotOpenForOutput);
}

bool TextFile::FillInput() {
  ssize_t n;
  do {
    n = ::read(fd_, buffer_.data(), buffer_.size());
  } while (n < 0 && errno == EINTR);
  if (n < 0) RaiseErrno(errno);
  pos_ = 0;
  end_ = static_cast<size_t>(n);
  return n > 0;
}

std::string TextFile::ReadLine() {
  Require(Mode::Input);
  std::string line;
  while (pos_ < end_ || FillInput()) {
    const char* begin = buffer_.data() + pos_;
    const char* stop = buffer_.data() + end_;
    const char* cr = static_cast<const char*>(std::memchr(begin, '\r', stop - begin));
    if (!cr) {
      line.append(begin, stop);
      pos_ = end_;
      continue;
    }
    line.append(begin, cr);
    pos_ = static_cast<size_t>(cr - buffer_.data()) + 1;
    if ((pos_ < end_ || FillInput()) && buffer_[pos_] == '\n') ++pos_;
    break;
  }
  return line;
}

bool TextFile::Eof() {
  Require(Mode::Input);
  return pos_ == end_ && !FillInput();
}

void TextFile::WriteLine(const std::string& text) {
  Write(text + "\r\n");  // one Write, so that a failure keeps the line whole
}

void TextFile::Write(const std::string& text) {
  Require(Mode::Output);
  size_t done = 0;
  while (done < text.size()) {
    size_t n = std::min(bufferSize_ - std::min(end_, bufferSize_), text.size() - done);
    std::memcpy(buffer_.data() + end_, text.data() + done, n);
    end_ += n;
    done += n;
    if (end_ < bufferSize_) continue;
    try {
      WriteBuffer();
    } catch (...) {
      // The rest of the text waits with the unwritten bytes for the next Flush; the
      // buffer never becomes smaller than its size.
      size_t rest = text.size() - done;
      if (end_ + rest > buffer_.size()) buffer_.resize(end_ + rest);
      std::memcpy(buffer_.data() + end_, text.data() + done, rest);
      end_ += rest;
      throw;
    }
  }
}

void TextFile::WriteBuffer() {
  size_t written = 0;
  while (written < end_) {
    ssize_t n = ::write(fd_, buffer_.data() + written, end_ - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      int err = n < 0 ? errno : ENOSPC;
      std::memmove(buffer_.data(), buffer_.data() + written, end_ - written);
      end_ -= written;
      RaiseErrno(err);
    }
    for (ssize_t k = 0; k < n; ++k)
      if (buffer_[written + k] == '\n') lineEnd_ = written_ + k + 1;
    written += static_cast<size_t>(n);
    written_ += static_cast<size_t>(n);
  }
  end_ = 0;
  if (buffer_.size() > bufferSize_) buffer_.resize(bufferSize_);  // grown while failing
}

void TextFile::Flush() {
  if (mode_ == Mode::Closed) Fail(io::kFileNotOpen);
  if (mode_ == Mode::Output) WriteBuffer();
}

void TextFile::Sync() {
  Flush();
  // A file that cannot be synchronised (a device, a pipe) has nothing to put on a disk.
  if (mode_ == Mode::Output && ::fdatasync(fd_) != 0 && errno != EINVAL) RaiseErrno(errno);
}

int TextFile::Discard() {
  if (mode_ != Mode::Output) {
    Release();
    return 0;
  }
  int dropped = static_cast<int>(std::count(buffer_.begin(), buffer_.begin() + end_, '\n'));
  if (written_ > lineEnd_ && ::ftruncate(fd_, static_cast<off_t>(lineEnd_)) != 0) {
    // The part line stays; there is nobody to tell.
  }
  Release();
  return dropped;
}

void TextFile::Close() {
  if (mode_ == Mode::Closed) Fail(io::kFileNotOpen);
  if (mode_ == Mode::Output) {
    try {
      WriteBuffer();
    } catch (...) {
      Release();
      throw;
    }
  }
  int fd = std::exchange(fd_, -1);
  Release();
  // The descriptor is gone even when close reports an error, so it is not retried.
  if (::close(fd) != 0 && errno != EINTR) RaiseErrno(errno);
}

void TextFile::Release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  mode_ = Mode::Closed;
  buffer_.clear();
  pos_ = end_ = 0;
}

void TextFile::RaiseErrno(int err) const {
  Fail(io::FromErrno(err));
}

}  // namespace plat

/*
 * Reads CR-ended lines and writes CR LF lines through one buffer on top of the sys file functions,
 * turning their error numbers into EInOutError. Open settles the mode, which Require checks before
 * reading or writing. Input comes through FillInput, which replaces the block once it is used up;
 * output collects in Write and leaves through WriteBuffer, which also tracks where the last whole
 * line in the file ends, so that Discard can cut off a part line. Release returns the object to
 * the closed state.
 */
#include "platform/textfile.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/errors.h"

namespace plat {

namespace {

constexpr size_t kMinReadBuffer = 4096;

[[noreturn]] void Fail(int code) {
  throw EInOutError(code);
}

// A failure that the system reported, with its reason.
[[noreturn]] void FailSystem(int code) {
  throw EInOutError(code, io::LastSystemReason());
}

}  // namespace

// At least 1, because with a size of 0 Write could never move a byte into the buffer and would
// loop forever.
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
  Open(sys::OpenMode::Rewrite, Mode::Output);
}

void TextFile::CreateNew() {
  Open(sys::OpenMode::Create, Mode::Output);
}

bool TextFile::StillNamed() const {
  return IsOpen() && sys::Names(name_, file_);
}

void TextFile::Reset() {
  Open(sys::OpenMode::Read, Mode::Input);
}

void TextFile::Open(sys::OpenMode how, Mode mode) {
  if (IsOpen()) Close();
  // The members change only after the open has succeeded, so a failure leaves the object closed
  // and still bound to its name.
  sys::FileHandle file = sys::kNoFile;
  if (int code = sys::Open(name_, how, file)) FailSystem(code);
  file_ = file;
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
  size_t n = 0;
  if (int code = sys::Read(file_, buffer_.data(), buffer_.size(), n)) FailSystem(code);
  pos_ = 0;
  end_ = n;
  return n > 0;
}

// Blanks at the end of a piece count in length_ but not yet in trimmed_, as later text may make
// them inner ones. The pieces "  ab " and " c " give trimmed_ 2 and length_ 3, then 5 and 6: the
// line is "ab  c".
void LineStart::Add(const char* begin, const char* end) {
  if (length_ == 0)
    while (begin < end && static_cast<unsigned char>(*begin) <= 32) ++begin;
  if (begin == end) return;
  const char* last = end;
  while (last > begin && static_cast<unsigned char>(last[-1]) <= 32) --last;
  if (last > begin) trimmed_ = length_ + static_cast<size_t>(last - begin);
  if (kept_.size() < most_)
    kept_.append(begin, std::min(static_cast<size_t>(end - begin), most_ - kept_.size()));
  length_ += static_cast<size_t>(end - begin);
}

void TextFile::ReadLine(LineStart& line) {
  Require(Mode::Input);
  line.Clear();
  while (pos_ < end_ || FillInput()) {
    const char* begin = buffer_.data() + pos_;
    const char* stop = buffer_.data() + end_;
    const char* cr = static_cast<const char*>(std::memchr(begin, '\r', stop - begin));
    if (!cr) {
      line.Add(begin, stop);
      pos_ = end_;
      continue;
    }
    line.Add(begin, cr);
    pos_ = static_cast<size_t>(cr - buffer_.data()) + 1;
    // The CR may be the block's last byte. FillInput then loads the next block and sets pos_ to 0,
    // so the LF is looked for there; this overwrites the buffer, which is why the line's bytes are
    // taken first.
    if ((pos_ < end_ || FillInput()) && buffer_[pos_] == '\n') ++pos_;
    break;
  }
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
    // With a size of 128 and 120 bytes buffered, a text of 20 puts in 8, writes the buffer out and
    // leaves 12 in it. After a failed write end_ may exceed bufferSize_; n is then 0 and the old
    // bytes are tried again first.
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
    size_t n = 0;
    if (int code = sys::Write(file_, buffer_.data() + written, end_ - written, n)) {
      // Bytes that did go out leave the buffer, so that the next try does not write them twice.
      std::memmove(buffer_.data(), buffer_.data() + written, end_ - written);
      end_ -= written;
      FailSystem(code);
    }
    // With 100 bytes already in the file, an LF at k = 6 puts lineEnd_ at 107, just behind it.
    // written_ must therefore grow only after this loop.
    for (size_t k = 0; k < n; ++k)
      if (buffer_[written + k] == '\n') lineEnd_ = written_ + k + 1;
    written += n;
    written_ += n;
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
  if (mode_ != Mode::Output) return;
  if (int code = sys::Sync(file_)) FailSystem(code);
}

int TextFile::Discard() {
  if (mode_ != Mode::Output) {
    Release();
    return 0;
  }
  // Counted before Release empties the buffer. A line whose CR reached the file but whose LF did
  // not counts as dropped, and the cut removes its start.
  int dropped = static_cast<int>(std::count(buffer_.begin(), buffer_.begin() + end_, '\n'));
  if (written_ > lineEnd_ && sys::Truncate(file_, lineEnd_) != 0) {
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
  // Taking the handle out first keeps Release from closing it, so it is closed once, with its
  // error reported, and the object is already closed if that raises.
  const sys::FileHandle file = std::exchange(file_, sys::kNoFile);
  Release();
  if (int code = sys::Close(file)) FailSystem(code);
}

void TextFile::Release() {
  if (file_ != sys::kNoFile) sys::Close(file_);
  file_ = sys::kNoFile;
  mode_ = Mode::Closed;
  buffer_.clear();
  pos_ = end_ = 0;
}

}  // namespace plat

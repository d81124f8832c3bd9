// Buffered text files as the program's run time offers them: bind a name, create or
// open for reading, read and write lines, flush, close. Failures raise EInOutError with
// the run time's error number (errors.h, namespace io).
//
// Written text collects in a buffer of the given size and reaches the file when the
// buffer is full, at Flush and at Close; nothing is flushed per line. Reading uses a
// buffer of at least 4 KiB so that long logs read quickly.
//
// Errors: an operation on a closed file gives 103, reading a file open for writing 104,
// writing a file open for reading 105; system errors are mapped by io::FromSystemError (a
// missing directory in the name gives 3). When writing the buffer fails, the bytes not
// written stay in the buffer, so a later Flush tries them again, and the text of the
// failing Write (a whole line for WriteLine) is kept with them: a full disk never cuts a
// line. Close always releases the file: if its final flush fails, the file is closed
// (IsOpen() is false) and the flush's error is raised.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/system.h"

namespace plat {

// A line taken in pieces, trimmed as Trim trims it (bytes up to 32 at both ends), of which
// only the first `most` bytes are kept and the rest counted: a line of any length costs
// no more memory than that.
class LineStart {
 public:
  explicit LineStart(size_t most) : most_(most) {}
  void Add(const char* begin, const char* end);
  void Clear() {
    kept_.clear();
    length_ = trimmed_ = 0;
  }
  // The trimmed line's first bytes: all of it when it has no more than `most`.
  std::string Text() const {
    return kept_.substr(0, trimmed_ < kept_.size() ? trimmed_ : kept_.size());
  }
  // The trimmed line's length in bytes.
  size_t Length() const { return trimmed_; }

 private:
  size_t most_;
  std::string kept_;
  size_t length_ = 0;   // bytes from the first one above 32 on
  size_t trimmed_ = 0;  // of those, up to the last one above 32
};

class TextFile {
 public:
  explicit TextFile(size_t bufferSize = 128);
  ~TextFile();  // flushes and closes; errors do not escape
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  // Binds the file to a name. An open file is flushed and closed first (its errors are
  // raised after the new name is bound).
  void Assign(const std::string& name);
  const std::string& Name() const { return name_; }

  // Create or truncate, open for writing. An open file is closed first. The file may be
  // read by other programs while it is open.
  void Rewrite();
  // Create a file that does not exist yet, open for writing; a name that is taken raises
  // io::kFileExists and leaves the file there alone.
  void CreateNew();
  // True while the file open for writing is still there under its name (see sys::Names).
  bool StillNamed() const;
  // Open for reading from the start. An open file is closed first, so calling it again
  // rewinds.
  void Reset();

  // Reads one line: a line ends at CR, and an LF right after the CR belongs to the line
  // end; LF alone does not end a line. At the end of the file it returns "".
  std::string ReadLine();
  // Reads one line as ReadLine does into `line`, which keeps only its start.
  void ReadLine(LineStart& line);
  bool Eof();

  void WriteLine(const std::string& text);  // text then CR LF, through the buffer
  // Takes all of `text` into the buffer, even when writing a full buffer fails (the
  // buffer then grows beyond its size until a Flush succeeds).
  void Write(const std::string& text);
  void Flush();  // no effect on a file open for reading
  // Bytes that can still be written before the buffer goes to the file.
  size_t Room() const { return end_ < bufferSize_ ? bufferSize_ - end_ : 0; }
  // Flushes, then has the system put the file's data on the disk.
  void Sync();
  void Close();  // 103 when the file is not open
  // Closes without writing what is still buffered and cuts the file back to the end of
  // its last line (its last LF), so that a write that failed half-way leaves no part of
  // a line behind. Returns the number of line ends that were dropped. Never raises.
  int Discard();

  bool IsOpen() const { return mode_ != Mode::Closed; }
  bool IsOpenForWriting() const { return mode_ == Mode::Output; }

 private:
  enum class Mode { Closed, Input, Output };
  void Open(sys::OpenMode how, Mode mode);
  void Require(Mode mode) const;
  bool FillInput();    // reads the next block; false at the end of the file
  void WriteBuffer();  // writes the buffered bytes; keeps those not written on failure
  void Release();      // closes the file without reporting anything

  std::string name_;
  Mode mode_ = Mode::Closed;
  sys::FileHandle file_ = sys::kNoFile;
  size_t bufferSize_;
  std::vector<char> buffer_;
  size_t pos_ = 0, end_ = 0;  // reading: unread bytes [pos_, end_); writing: end_ buffered
  size_t written_ = 0;        // writing: bytes in the file
  size_t lineEnd_ = 0;        // writing: bytes in the file up to its last LF
};

}  // namespace plat

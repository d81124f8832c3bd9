// Buffered text files as the program's run time offers them: bind a name, create or
// open for reading, read and write lines, flush, close. Failures raise EInOutError with
// the run time's error number (errors.h, namespace io).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace plat {

class TextFile {
 public:
  explicit TextFile(size_t bufferSize = 128);
  ~TextFile();  // closes without flushing errors escaping
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  // Binds the file to a name. An open file is flushed and closed first.
  void Assign(const std::string& name);
  const std::string& Name() const { return name_; }

  void Rewrite();  // create or truncate, open for writing
  void Reset();    // open for reading from the start (also when already open for reading)

  // Reads one line: a line ends at CR, and an LF right after the CR belongs to the line
  // end; LF alone does not end a line. At the end of the file it returns "".
  std::string ReadLine();
  bool Eof();

  void WriteLine(const std::string& text);  // text then CR LF, through the buffer
  void Write(const std::string& text);
  void Flush();
  void Close();

  bool IsOpen() const { return mode_ != Mode::Closed; }
  bool IsOpenForWriting() const { return mode_ == Mode::Output; }

 private:
  enum class Mode { Closed, Input, Output };
  int FillInput();  // next byte or -1 at the end
  void Raise(int err);

  std::string name_;
  Mode mode_ = Mode::Closed;
  int fd_ = -1;
  size_t bufferSize_;
  std::vector<char> buffer_;
  size_t pos_ = 0, end_ = 0;  // reading: unread bytes buffer_[pos_, end_)
};

}  // namespace plat

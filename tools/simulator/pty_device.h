// The device end of a pseudo-terminal. The simulator does not keep the terminal's other
// end open itself: the master then reports a hang-up whenever no reader has the port
// open, which tells it that a line would fall on deaf ears.
#pragma once

#include <string>

namespace sim {

enum class SendResult {
  kSent,
  kNoReader,    // nobody has the port open: the line is lost, as on a real serial line
  kBufferFull,  // the reader has stopped taking data: the line (or its rest) is lost
};

class PtyDevice {
 public:
  // Opens the pair and sets the port to raw 4800 baud 8N1; throws std::system_error.
  PtyDevice();
  ~PtyDevice();
  PtyDevice(const PtyDevice&) = delete;
  PtyDevice& operator=(const PtyDevice&) = delete;

  const std::string& path() const { return path_; }
  int master_fd() const { return master_; }

  bool ReaderPresent() const;
  // Never blocks.
  SendResult Send(const std::string& bytes);
  // Reads and drops what the reader wrote to the device, and discards what a reader
  // that has gone left unread, so that the next one starts with fresh lines.
  void Service();
  // Waits, at most `bound_ms`, until the reader has read every byte sent: closing the
  // device throws away what the port still holds. When that cannot be seen (the reader
  // holds the port exclusively and we are not privileged) it waits a second.
  void AwaitTaken(int bound_ms);
  void Close();

 private:
  void DiscardUnread();

  int master_ = -1;
  std::string path_;
  bool unread_possible_ = false;  // something was sent since the last discard
};

}  // namespace sim

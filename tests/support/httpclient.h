// A client of the recorder's web page over the loopback interface, for tests and
// benchmarks: a request written whole, the answer read as it comes. POSIX sockets.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace httptest {

// A connection to 127.0.0.1:port; -1 when there is none. `receiveBuffer` (bytes, 0: the
// system's own, which grows as it likes) bounds what the system takes in unread.
inline int Connect(int port, int receiveBuffer = 0) {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) return -1;
  if (receiveBuffer > 0) setsockopt(s, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(s);
    return -1;
  }
  return s;
}

// A connection to 127.0.0.1:port from 127.0.0.`from` (the server counts streams by the
// client's address); -1 when there is none.
inline int ConnectFrom(int port, int from) {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) return -1;
  sockaddr_in source{};
  source.sin_family = AF_INET;
  source.sin_addr.s_addr = htonl(INADDR_LOOPBACK - 1 + static_cast<uint32_t>(from));
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(s, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0 ||
      connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(s);
    return -1;
  }
  return s;
}

inline bool SendAll(int s, const std::string& data) {
  for (size_t done = 0; done < data.size();) {
    const ssize_t n = send(s, data.data() + done, data.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Reads into `into` until it holds `until` (or, for "", until the server closes the
// connection); false when that did not come within `bound`.
inline bool ReadUntil(int s, std::string& into, const std::string& until,
                      std::chrono::milliseconds bound = std::chrono::seconds(30)) {
  const auto end = std::chrono::steady_clock::now() + bound;
  char buffer[65536];
  while (until.empty() || into.find(until) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    pollfd readable{s, POLLIN, 0};
    if (left.count() <= 0 || poll(&readable, 1, static_cast<int>(left.count())) <= 0) return false;
    const ssize_t n = read(s, buffer, sizeof buffer);
    if (n < 0) return false;
    if (n == 0) return until.empty();
    into.append(buffer, static_cast<size_t>(n));
  }
  return true;
}

// An answer taken apart: its status, its header lines (each ending in CRLF) and body.
struct Answer {
  int status = 0;
  std::string headers, body;
  bool Has(const std::string& header) const { return headers.find(header + "\r\n") != npos; }
  static constexpr size_t npos = std::string::npos;
};

inline Answer Parse(const std::string& text) {
  Answer a;
  const size_t end = text.find("\r\n\r\n");
  if (text.compare(0, 9, "HTTP/1.1 ") != 0 || end == std::string::npos) return a;
  a.status = std::atoi(text.c_str() + 9);
  const size_t first = text.find("\r\n") + 2;
  a.headers = text.substr(first, end + 2 - first);
  a.body = text.substr(end + 4);
  return a;
}

// `request` sent on a connection of its own, the answer read until the server closes it
// (every answer but a stream's); status 0 when none came whole.
inline Answer Fetch(int port, const std::string& request) {
  const int s = Connect(port);
  std::string text;
  const bool whole = s >= 0 && SendAll(s, request) && ReadUntil(s, text, "");
  if (s >= 0) close(s);
  return whole ? Parse(text) : Answer();
}

}  // namespace httptest

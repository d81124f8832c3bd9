// The recorder's web page: "/" (now), "/stream" (server-sent events), "/chart.png"
// (today's chart), "/logs" and each log's "/logs/<name>.png" and ".csv", the script and
// the style. GET and HEAD only; at most Feed::kMaxStreams streams; requests and headers
// bounded; with a password, HTTP basic authentication as user "tavrolin".
//
// It runs on threads of its own and meets the recorder only in the Feed: recording never
// waits for it, and a client that does not read is dropped.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "tools/web/feed.h"
#include "tools/web/httpoptions.h"

namespace web {

class WebServer {
 public:
  // Listens at once, serving the logs of `folder`. Raises std::runtime_error naming what
  // failed: a password file that cannot be read or is empty, a non-loopback address
  // without one, an address that cannot be listened on.
  WebServer(const HttpOptions& options, Feed& feed, const std::string& folder,
            const std::string& host);
  // Ends every stream and stops the threads.
  ~WebServer();
  WebServer(const WebServer&) = delete;
  WebServer& operator=(const WebServer&) = delete;

  int Port() const;  // the port it listens on
  std::string Url() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace web

// A build without the web server library: asking for the page says so.
#include <stdexcept>

#include "tools/web/webserver.h"

namespace web {

struct WebServer::Impl {};

WebServer::WebServer(const HttpOptions&, Feed&, const std::string&, const std::string&) {
  throw std::runtime_error("this build of the recorder has no web page (--http).");
}
WebServer::~WebServer() = default;
int WebServer::Port() const {
  return 0;
}
std::string WebServer::Url() const {
  return "";
}

}  // namespace web

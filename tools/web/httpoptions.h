// The recorder's web page as the command line asks for it: where it listens and the
// password that guards it.
#pragma once

#include <string>

namespace web {

struct HttpOptions {
  bool enabled = false;
  std::string address = "127.0.0.1";
  int port = 0;              // 0: a free one, said at the start
  std::string passwordFile;  // "": no password
};

// "PORT" or "ADDRESS:PORT" with an IPv4 address in dotted form and a port 0 to 65535;
// false for anything else.
bool ParseHttpAddress(const std::string& text, std::string& address, int& port);
// 127.x.x.x: only this machine reaches it.
bool IsLoopback(const std::string& address);

// The value of the Authorization header that user "tavrolin" with `password` sends:
// "Basic " and base64 of "tavrolin:password".
std::string BasicCredentials(const std::string& password);
// The header as received against the one expected: the scheme in any case, the rest
// compared in a time that does not depend on where they differ.
bool CredentialsMatch(const char* received, const std::string& expected);

}  // namespace web

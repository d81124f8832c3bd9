/*
 * Turns the listening address of the command line into host and port, and makes and checks the
 * value of a Basic Authorization header. ParseHttpAddress splits its text at the last colon and
 * gives the halves to Ipv4 and Number. BasicCredentials builds the expected header, and
 * CredentialsMatch holds a received one against it. Nothing is kept between calls.
 */
#include "tools/web/httpoptions.h"

#include <cctype>
#include <cstring>

namespace web {

namespace {

// A decimal number without sign or leading zeros, up to `max`.
bool Number(const std::string& text, int max, int& value) {
  // At most five digits, so `value` stays within 99999 and cannot overflow.
  if (text.empty() || text.size() > 5 || (text.size() > 1 && text[0] == '0')) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return value <= max;
}

bool Ipv4(const std::string& text) {
  size_t from = 0;
  for (int part = 0; part < 4; ++part) {
    size_t dot = text.find('.', from);
    // Parts 0 to 2 need a dot after them and part 3 must have none, so "1.2.3" and "1.2.3.4.5"
    // both end here.
    if ((part < 3) != (dot != std::string::npos)) return false;
    int value;
    if (!Number(text.substr(from, dot == std::string::npos ? std::string::npos : dot - from), 255,
                value))
      return false;
    from = dot + 1;
  }
  return true;
}

}  // namespace

bool ParseHttpAddress(const std::string& text, std::string& address, int& port) {
  size_t colon = text.rfind(':');
  std::string host = colon == std::string::npos ? "127.0.0.1" : text.substr(0, colon);
  std::string digits = colon == std::string::npos ? text : text.substr(colon + 1);
  // Number writes its result even when it refuses, so the caller's values are set only after both
  // halves pass.
  int number;
  if (!Ipv4(host) || !Number(digits, 65535, number)) return false;
  address = host;
  port = number;
  return true;
}

bool IsLoopback(const std::string& address) {
  return address.compare(0, 4, "127.") == 0;
}

std::string BasicCredentials(const std::string& password) {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const std::string plain = "tavrolin:" + password;
  std::string out = "Basic ";
  for (size_t i = 0; i < plain.size(); i += 3) {
    // Without the unsigned cast a byte above 127 could spread sign bits over n. "tav" is 0x746176,
    // in groups of six bits 29, 6, 5 and 54: "dGF2".
    unsigned n = static_cast<unsigned char>(plain[i]) << 16;
    if (i + 1 < plain.size()) n |= static_cast<unsigned char>(plain[i + 1]) << 8;
    if (i + 2 < plain.size()) n |= static_cast<unsigned char>(plain[i + 2]);
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += i + 1 < plain.size() ? kAlphabet[(n >> 6) & 63] : '=';
    out += i + 2 < plain.size() ? kAlphabet[n & 63] : '=';
  }
  return out;
}

bool CredentialsMatch(const char* received, const std::string& expected) {
  if (!received) return false;
  const size_t scheme = 6;  // "Basic "
  const size_t length = std::strlen(received);
  // Equal lengths keep expected[i] in range below; the loop then runs to its end whatever differs.
  if (length != expected.size()) return false;
  unsigned differ = 0;
  for (size_t i = 0; i < length; ++i) {
    unsigned char a = static_cast<unsigned char>(received[i]);
    unsigned char b = static_cast<unsigned char>(expected[i]);
    if (i < scheme) {
      a = static_cast<unsigned char>(std::tolower(a));
      b = static_cast<unsigned char>(std::tolower(b));
    }
    differ |= a ^ b;
  }
  return differ == 0;
}

}  // namespace web

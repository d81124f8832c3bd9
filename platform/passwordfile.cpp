/*
 * Reads one line, then judges from the stream's state whether that failed.
 */
#include "platform/passwordfile.h"

#include <fstream>
#include <stdexcept>

namespace plat {

std::string ReadPasswordFile(const std::string& path, const std::string& forWhat) {
  std::ifstream in(path, std::ios::binary);
  std::string password;
  if (in) std::getline(in, password);
  // An empty file sets eof along with fail and gives an empty password; a failed open sets fail
  // alone.
  if (in.bad() || (in.fail() && !in.eof()))
    throw std::runtime_error(forWhat + ": the password file " + path + " cannot be read.");
  // Binary mode leaves the CR of a CR LF.
  if (!password.empty() && password.back() == '\r') password.pop_back();
  return password;
}

}  // namespace plat

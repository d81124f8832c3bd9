// A password kept in a file of its own, so that it appears on no command line and in no
// settings file that others may read.
#pragma once

#include <string>

namespace plat {

// The first line of the file, without its line end. Raises std::runtime_error naming
// what the password is for and the file, never its content: "MQTT: the password file
// /etc/x cannot be read."
std::string ReadPasswordFile(const std::string& path, const std::string& forWhat);

}  // namespace plat

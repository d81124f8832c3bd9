// The serial devices a system has, for the port field's list: the stable names under
// serial/by-id/ first, then USB serial adapters (ttyUSB*) and modems (ttyACM*), each
// group in order of its number.
#pragma once

#include <string>
#include <vector>

namespace plat {

// Paths below `devFolder` (/dev; tests give a folder of their own). Empty where the
// folder has none of them, as on Windows.
std::vector<std::string> SerialDevices(const std::string& devFolder = "/dev");

}  // namespace plat

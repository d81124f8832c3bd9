/*
 * Collects device paths by listing folders below the given one by name prefix, sorting each
 * listing on its own and joining them in a fixed order. No device is opened, and a folder that
 * cannot be listed adds nothing instead of raising an error.
 */
#include "platform/serialdevices.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace plat {

namespace {
namespace fs = std::filesystem;

// ttyUSB2 before ttyUSB10: the same stem sorts by the number at its end.
bool NumberedBefore(const std::string& a, const std::string& b) {
  auto split = [](const std::string& s) {
    // For a name of digits only, npos + 1 wraps to 0 and the stem is empty.
    size_t digits = s.find_last_not_of("0123456789") + 1;
    return std::make_pair(s.substr(0, digits), s.substr(digits));
  };
  auto [stemA, numA] = split(a);
  auto [stemB, numB] = split(b);
  if (stemA != stemB) return a < b;
  // The numbers stay text, so a long one cannot overflow: "2" is shorter than "10" and comes
  // first.
  if (numA.size() != numB.size()) return numA.size() < numB.size();
  return numA < numB;
}

// Entries of `folder` whose names begin with `prefix`, as paths, in order.
std::vector<std::string> Listed(const fs::path& folder, const std::string& prefix) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    // A bare "ttyUSB" without a number is left out; the empty prefix takes every entry.
    if (name.rfind(prefix, 0) == 0 && name.size() > prefix.size()) names.push_back(name);
  }
  std::sort(names.begin(), names.end(), NumberedBefore);
  std::vector<std::string> paths;
  for (const std::string& name : names) paths.push_back((folder / name).string());
  return paths;
}
}  // namespace

std::vector<std::string> SerialDevices(const std::string& devFolder) {
  const fs::path dev(devFolder);
  std::vector<std::string> all = Listed(dev / "serial" / "by-id", "");
  for (const char* prefix : {"ttyUSB", "ttyACM"}) {
    std::vector<std::string> group = Listed(dev, prefix);
    all.insert(all.end(), group.begin(), group.end());
  }
  return all;
}

}  // namespace plat

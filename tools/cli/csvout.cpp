/*
 * Writes a double through std::to_chars, which ignores the locale's decimal separator.
 */
#include "tools/cli/csvout.h"

#include <charconv>

namespace cli {

std::string ExactNumber(double value) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

}  // namespace cli

// JSON text as the program writes it.
#pragma once

#include <string>

namespace formats {

// `text` as a JSON string with its quotes: '"' and '\' escaped, control characters as
// \u00XX, everything else (UTF-8 included) as it is. Nothing is lost.
std::string JsonString(const std::string& text);

}  // namespace formats

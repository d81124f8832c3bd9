// tavrolin-tool's commands: render, stats and csv over log files.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitLogFailed = 1;  // a log could not be read, drawn or written
inline constexpr int kExitUsage = 2;

// Runs the command line (without the program's name) with its results on `out` and
// its messages on `err`. The dialogs seam is the tool's own while it runs.
int Run(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

// The image file for a log in render's folder mode: the log's name with the type's
// extension instead of its own, in `folder`.
std::string ImageInFolder(const std::string& folder, const std::string& log,
                          const std::string& format);

}  // namespace cli

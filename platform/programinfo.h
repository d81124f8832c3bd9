// What every program of the project says alike on its command line: its version, and
// a wrong command line.
#pragma once

#include <string>

namespace plat {

inline constexpr int kExitUsage = 2;  // a wrong command line, in every program

// The project's version, as CMake's project() has it ("0.2.0").
const char* ProjectVersion();

// What --version prints: "tavrolin-tool (Tavrolin) 0.2.0" and a line end.
std::string VersionText(const std::string& program);

// What a wrong command line prints on standard error: what is wrong, the first line of
// the program's (or command's) help, which is its usage, and where to read more:
//   tavrolin-record: unknown option --bogus
//   Usage: tavrolin-record PORT [options]
//   Try 'tavrolin-record --help' for more.
std::string UsageErrorText(const std::string& program, const std::string& error,
                           const std::string& help, const std::string& helpCommand = "");

}  // namespace plat

// What the tests need from the system around the program, for the cases that differ
// between systems: one file per system (testsystem_posix.cpp, testsystem_win.cpp),
// chosen in tests/CMakeLists.txt. Where a system has nothing of the kind, the function
// says why, and the test skips with that reason.
#pragma once

#include <string>

namespace testsys {

// A folder in which no file can be created, made inside `scratch` where permissions
// allow it; "" with the reason in `why` when there is none to be had.
std::string UnwritableFolder(const std::string& scratch, std::string& why);

// The name of a file that opens for writing but takes no byte for want of space; ""
// with the reason in `why` when the system has none.
std::string FullDiskFile(std::string& why);

// Makes `link` another name for the existing file `target`; false with the reason.
bool MakeLink(const std::string& target, const std::string& link, std::string& why);

// True for a Windows program running under Wine, whose devices behave as Linux's do.
bool UnderWine();

}  // namespace testsys

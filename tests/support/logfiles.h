// The logs a recording left in a folder, and the check that each has its marks file
// beside it and no marks file is left without its log.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

// A marks file as it must be: its format's line, then marks of rising value numbers
// within the log's values, each with an instant to the millisecond and its offset.
inline void ExpectWellFormedMarks(const std::filesystem::path& log) {
  std::ifstream in(log, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  long values = std::count(text.begin(), text.end(), '\n') - 1;
  std::filesystem::path marksPath = log;
  std::ifstream marks(marksPath.replace_extension(".marks"), std::ios::binary);
  std::string line;
  if (!std::getline(marks, line)) return;  // nothing reached the disk
  EXPECT_EQ(line, "tavrolin-marks 1") << log;
  static const std::regex mark(R"((\d+) \d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d)");
  long last = 0;
  while (std::getline(marks, line)) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, mark)) << log << ": " << line;
    const long n = std::stol(m[1]);
    EXPECT_GT(n, last) << log << ": " << line;
    EXPECT_LE(n, values) << log << ": " << line << " names no value";
    last = n;
  }
}

// The names of the logs ("NetzLog_....txt") in `folder`, sorted; with `paths` whole. Once
// no log is being begun, `checkMarks` expects each with its marks file.
inline std::vector<std::string> LogsIn(const std::filesystem::path& folder, bool paths = false,
                                       bool checkMarks = true) {
  std::vector<std::string> logs, marks;
  for (auto& e : std::filesystem::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("NetzLog_", 0) != 0) continue;
    const std::string ext = e.path().extension().string();
    if (ext == ".txt") logs.push_back(name);
    if (ext == ".marks") marks.push_back(name);
  }
  std::sort(logs.begin(), logs.end());
  std::sort(marks.begin(), marks.end());
  if (checkMarks) {
    std::vector<std::string> expected;
    for (const std::string& log : logs)
      expected.push_back(log.substr(0, log.size() - 4) + ".marks");
    EXPECT_EQ(marks, expected) << "each log with its marks file, and no other marks file";
    for (const std::string& log : logs) ExpectWellFormedMarks(folder / log);
  }
  if (paths)
    for (std::string& log : logs) log = (folder / log).string();
  return logs;
}

// The logs a recording left in a folder, and the check that each has its marks file
// beside it and no marks file is left without its log.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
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
  long last = 0;
  while (std::getline(marks, line)) {
    // "N yyyy-mm-ddThh:mm:ss.mmm+hh:mm"
    const size_t space = line.find(' ');
    const std::string instant = space == std::string::npos ? "" : line.substr(space + 1);
    const char* shape = "dddd-dd-ddTdd:dd:dd.ddd+dd:dd";
    bool good = space > 0 && space != std::string::npos && instant.size() == 29 &&
                line.find_first_not_of("0123456789") == space;
    for (size_t i = 0; good && i < instant.size(); ++i)
      good = shape[i] == 'd'   ? std::isdigit(static_cast<unsigned char>(instant[i])) != 0
             : shape[i] == '+' ? instant[i] == '+' || instant[i] == '-'
                               : instant[i] == shape[i];
    ASSERT_TRUE(good) << log << ": " << line;
    const long n = std::stol(line);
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

// Runs tavrolin-tool's commands in the test's process and keeps what they wrote.
#pragma once

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/tempdir.h"
#include "tools/cli/tool.h"

struct ToolRun {
  int status = -1;
  std::string out, err;
};

inline std::string ReadBack(std::FILE* f) {
  std::string text;
  std::rewind(f);
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
  std::fclose(f);
  return text;
}

// The outputs go to files of a folder of its own: tmpfile() would make them in the
// drive's root on Windows, which ordinary users may not write, and under Wine its
// names can clash between test programs running side by side.
inline ToolRun RunTool(const std::vector<std::string>& args) {
  TempDir dir;
  std::FILE* out = std::fopen(dir.File("out").c_str(), "wb+");
  std::FILE* err = std::fopen(dir.File("err").c_str(), "wb+");
  if (!out || !err) throw std::runtime_error("no file for the tool's output in " + dir.File(""));
  ToolRun r;
  r.status = cli::Run(args, out, err);
  r.out = ReadBack(out);
  r.err = ReadBack(err);
  return r;
}

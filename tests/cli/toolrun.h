// Runs tavrolin-tool's commands in the test's process and keeps what they wrote.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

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

inline ToolRun RunTool(const std::vector<std::string>& args) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  ToolRun r;
  r.status = cli::Run(args, out, err);
  r.out = ReadBack(out);
  r.err = ReadBack(err);
  return r;
}

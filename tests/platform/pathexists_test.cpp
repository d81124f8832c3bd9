#include "platform/pathexists.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/tempdir.h"

namespace {

TEST(PathExists, FollowsSymlinks) {
  TempDir dir;
  dir.Write("log.txt", "x");
  std::filesystem::create_symlink(dir.File("log.txt"), dir.File("to-log"));
  std::filesystem::create_symlink(dir.File("gone"), dir.File("dangling"));
  struct Case {
    std::string path;
    bool exists;
  } cases[] = {
      {dir.File("log.txt"), true},
      {dir.path.string(), true},
      {"/dev/null", true},
      {dir.File("to-log"), true},
      {dir.File("missing"), false},
      {dir.File("dangling"), false},
      {dir.File("log.txt/below"), false},
  };
  for (const Case& c : cases) EXPECT_EQ(plat::PathExists(c.path), c.exists) << c.path;
}

}  // namespace

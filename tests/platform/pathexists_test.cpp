/*
 * Checks that plat::PathExists accepts files, folders and devices, and judges a symbolic link by
 * its target, so that a dangling link counts as missing.
 */
#include "platform/pathexists.h"

#include <gtest/gtest.h>

#include <iostream>
#include <vector>

#include "tests/support/tempdir.h"

namespace {

TEST(PathExists, FollowsSymlinks) {
  TempDir dir;
  dir.Write("log.txt", "x");
  struct Case {
    std::string path;
    bool exists;
  };
  std::vector<Case> cases = {
      {dir.File("log.txt"), true},        {dir.path.string(), true},
      {testsys::NullDevice(), true},      {dir.File("missing"), false},
      {dir.File("log.txt/below"), false},
  };
  std::string why;
  // The link cases are added only when both links could be made; the call that fails leaves its
  // reason in `why`.
  if (testsys::MakeLink(dir.File("log.txt"), dir.File("to-log"), why) &&
      testsys::MakeLink(dir.File("gone"), dir.File("dangling"), why)) {
    cases.push_back({dir.File("to-log"), true});
    cases.push_back({dir.File("dangling"), false});
  } else {
    std::cout << "links not checked: " << why << "\n";
  }
  for (const Case& c : cases) EXPECT_EQ(plat::PathExists(c.path), c.exists) << c.path;
}

}  // namespace

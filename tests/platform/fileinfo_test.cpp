/*
 * Checks how files are told apart by kind and by identity, using real files, links, fifos and
 * sockets made in a temporary directory. What a system or account cannot create is left out
 * instead of failing the test, so the set of cases varies between machines.
 */
#include "platform/fileinfo.h"

#include <gtest/gtest.h>

#include <iostream>
#include <vector>

#include "tests/support/fifo.h"
#include "tests/support/tempdir.h"

namespace {

using plat::FileKind;

struct Case {
  std::string name;
  FileKind kind;
};

// The kinds the system can make here; those it cannot are left out with the reason.
void AddIfMade(std::vector<Case>& cases, bool made, const std::string& why, Case c) {
  if (made)
    cases.push_back(c);
  else
    std::cout << "not checked: " << c.name << ": " << why << "\n";
}

// Opening a fifo for reading normally waits for a writer, so the kind has to be found without an
// open. Links are followed: one to a fifo counts as a fifo, and one whose target does not exist
// counts as missing.
TEST(FileInfo, KindsOfFilesFoundWithoutOpeningThem) {
  TempDir dir;
  dir.Write("log.txt", "20000\r\n");
  std::vector<Case> cases = {
      {dir.File("log.txt"), FileKind::Regular},   {dir.path.string(), FileKind::Directory},
      {testsys::NullDevice(), FileKind::Device},  {dir.File("missing"), FileKind::Missing},
      {dir.File("log.txt/x"), FileKind::Missing},
  };
  std::string why;
  const bool fifo = MakeFifo(dir.File("fifo"), why);
  AddIfMade(cases, fifo, why, {dir.File("fifo"), FileKind::Fifo});
  // Without a fifo the && skips making the link, and the reason already in why is printed for this
  // row too.
  AddIfMade(cases, fifo && testsys::MakeLink(dir.File("fifo"), dir.File("link-to-fifo"), why), why,
            {dir.File("link-to-fifo"), FileKind::Fifo});
  AddIfMade(cases, testsys::MakeLink(dir.File("gone"), dir.File("dangling"), why), why,
            {dir.File("dangling"), FileKind::Missing});
  AddIfMade(cases, testsys::MakeSocket(dir.File("sock"), why), why,
            {dir.File("sock"), FileKind::Other});
  for (const Case& c : cases) EXPECT_EQ(plat::KindOfFile(c.name), c.kind) << c.name;
}

}  // namespace

namespace {

// Every name that leads to a file gives its identity; another file has another one.
TEST(FileInfo, IdentityIsTheFilesWhateverNameLeadsToIt) {
  TempDir dir;
  dir.Write("a.txt", "a");
  dir.Write("b.txt", "b");
  std::vector<std::string> sameAsA = {dir.File("a.txt"), dir.path.string() + "/./a.txt"};
  std::string why;
  if (testsys::MakeLink(dir.File("a.txt"), dir.File("link"), why))
    sameAsA.push_back(dir.File("link"));
  std::error_code ec;
  // The error_code form does not throw, so a file system without hard links just leaves this name
  // out.
  std::filesystem::create_hard_link(dir.File("a.txt"), dir.File("second"), ec);
  if (!ec) sameAsA.push_back(dir.File("second"));
  plat::FileIdentity a, b, other;
  ASSERT_TRUE(plat::IdentityOfFile(dir.File("a.txt"), a));
  ASSERT_TRUE(plat::IdentityOfFile(dir.File("b.txt"), b));
  EXPECT_FALSE(a == b);
  // Different files must also be ordered one way or the other, as sorted containers need.
  EXPECT_TRUE(a < b || b < a);
  for (const std::string& name : sameAsA) {
    ASSERT_TRUE(plat::IdentityOfFile(name, other)) << name;
    EXPECT_TRUE(other == a) << name;
  }
  EXPECT_FALSE(plat::IdentityOfFile(dir.File("missing"), other));
}

}  // namespace

/*
 * Checks plat::ReadPasswordFile on files in a temporary directory. One table pairs file contents
 * with the password expected from them, the other pairs paths that cannot be read with the use the
 * error message must name.
 */
#include "platform/passwordfile.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "tests/support/tempdir.h"

namespace {

TEST(PasswordFile, ThePasswordIsTheFilesFirstLine) {
  // Only the line end is taken off, blanks inside the line stay: "s3cret pass\r\n" gives 11
  // characters. An empty first line gives an empty password, not an error.
  const struct {
    const char* name;
    const char* content;
    const char* password;
  } cases[] = {
      {"unix", "s3cret pass\nsecond line\n", "s3cret pass"},
      {"dos", "s3cret pass\r\n", "s3cret pass"},
      {"bare", "s3cret pass", "s3cret pass"},
      {"empty", "", ""},
      {"blank first line", "\nsecond\n", ""},
  };
  TempDir dir;
  for (const auto& c : cases) {
    dir.Write(c.name, c.content);
    EXPECT_EQ(plat::ReadPasswordFile(dir.File(c.name), "MQTT"), c.password) << c.name;
  }
}

// The message says what the password is for and which file, never what it holds.
TEST(PasswordFile, OneThatCannotBeReadIsNamedWithItsUse) {
  TempDir dir;
  const struct {
    std::string path, forWhat;
  } cases[] = {
      {dir.File("missing"), "MQTT"},
      {dir.path.string(), "MQTT"},
      {dir.File("missing"), "web page"},
  };
  for (const auto& c : cases) {
    try {
      plat::ReadPasswordFile(c.path, c.forWhat);
      ADD_FAILURE() << c.path;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()),
                c.forWhat + ": the password file " + c.path + " cannot be read.");
    }
  }
}

}  // namespace

// The run-time layer on POSIX systems: errno mapped to the run time's numbers, the
// user's decimal separator from the environment's locale, running out of descriptors.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "platform/errors.h"
#include "platform/numtext.h"
#include "platform/system.h"
#include "platform/textfile.h"
#include "tests/support/tempdir.h"

namespace {

using plat::EInOutError;
using plat::TextFile;

TEST(InOutErrors, MapSystemErrorsToTheRunTimesNumbers) {
  const struct {
    int err, code;
  } cases[] = {
      {ENOENT, 2},
      {ENOTDIR, 3},
      {ENAMETOOLONG, 3},
      {EMFILE, 4},
      {ENFILE, 4},
      {EACCES, 5},
      {EPERM, 5},
      {EROFS, 5},
      {EISDIR, 5},
      {ENOSPC, 101},
      {EDQUOT, 101},
      {EFBIG, 101},
      {EIO, 31},
      {ELOOP, ELOOP},
      // System numbers that would read as one of the run time's own are not passed on.
      {ENETUNREACH, 31},
      {ECONNABORTED, 31},
      {ESRCH, 31},
  };
  for (const auto& c : cases)
    EXPECT_EQ(plat::io::FromSystemError(c.err), c.code) << "errno " << c.err;
}

// The user's separator comes from the environment's locale, without changing the
// process's own numeric locale.
class SystemSeparator : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* all = std::getenv("LC_ALL");
    saved_ = all ? std::optional<std::string>(all) : std::nullopt;
  }
  void TearDown() override {
    if (saved_)
      setenv("LC_ALL", saved_->c_str(), 1);
    else
      unsetenv("LC_ALL");
  }
  static bool Exists(const char* locale) {
    std::string before = std::setlocale(LC_NUMERIC, nullptr);
    bool ok = std::setlocale(LC_NUMERIC, locale) != nullptr;
    std::setlocale(LC_NUMERIC, before.c_str());
    return ok;
  }
  std::optional<std::string> saved_;
};

TEST_F(SystemSeparator, IsAPointInTheCLocale) {
  setenv("LC_ALL", "C.UTF-8", 1);
  EXPECT_EQ(plat::SystemDecimalSeparator(), '.');
}

TEST_F(SystemSeparator, IsACommaInGerman) {
  if (!Exists("de_DE.UTF-8")) GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
  std::string before = std::setlocale(LC_NUMERIC, nullptr);
  setenv("LC_ALL", "de_DE.UTF-8", 1);
  EXPECT_EQ(plat::SystemDecimalSeparator(), ',');
  EXPECT_EQ(std::setlocale(LC_NUMERIC, nullptr), before);
}

// The reason a device did not open is English in every language the process runs in
// (a German system's strerror says "Datei oder Verzeichnis nicht gefunden").
TEST(DeviceErrorText, EnglishWhateverTheLanguage) {
  const std::string before = std::setlocale(LC_ALL, nullptr);
  for (const char* locale : {"C", "de_DE.UTF-8"}) {
    if (!std::setlocale(LC_ALL, locale)) continue;
    EXPECT_EQ(plat::sys::DeviceErrorText("/dev/ttyUSB0", ENOENT),
              "/dev/ttyUSB0: No such file or directory")
        << locale;
    EXPECT_EQ(plat::sys::DeviceErrorText("/dev/ttyUSB0", EACCES), "/dev/ttyUSB0: Permission denied")
        << locale;
    EXPECT_EQ(plat::sys::DeviceErrorText("/dev/ttyACM1", EBUSY),
              "/dev/ttyACM1 is in use by another program")
        << locale;
  }
  std::setlocale(LC_ALL, before.c_str());
}

int ErrorOf(const std::function<void()>& action, std::string* message = nullptr) {
  try {
    action();
  } catch (const EInOutError& e) {
    if (message) *message = e.what();
    return e.ErrorCode;
  }
  return -1;
}

// The limit is lowered in a child process of its own, so that nothing else in the test
// program runs short of descriptors: the child opens the file at the limit and reports
// the error number and message through a pipe opened before.
TEST(TextFile, NoDescriptorLeftGives4) {
  TempDir dir;
  dir.Write("in.txt", "x\r\n");
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(report[0]);
    // The same error raised once before the limit: the sanitizers' check of its type
    // is then answered from their cache, without the descriptors it takes to look.
    TextFile missing;
    missing.Assign(dir.File("missing.txt"));
    std::string ignored;
    ErrorOf([&] { missing.Reset(); }, &ignored);
    int lowestFree = dup(0);
    close(lowestFree);
    rlimit low{};
    getrlimit(RLIMIT_NOFILE, &low);
    low.rlim_cur = lowestFree;  // the next descriptor is one too many
    setrlimit(RLIMIT_NOFILE, &low);
    TextFile f;
    f.Assign(dir.File("in.txt"));
    std::string message;
    const std::string said = std::to_string(ErrorOf([&] { f.Reset(); }, &message)) + " " + message;
    const bool written = write(report[1], said.data(), said.size()) == ssize_t(said.size());
    _exit(written ? 0 : 1);
  }
  close(report[1]);
  std::string said;
  char buffer[256];
  for (ssize_t n; (n = read(report[0], buffer, sizeof buffer)) > 0;) said.append(buffer, size_t(n));
  close(report[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(said, "4 Zu viele geöffnete Dateien");
}

}  // namespace

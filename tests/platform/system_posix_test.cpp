// The run-time layer on POSIX systems: errno mapped to the run time's numbers, the
// user's decimal separator from the environment's locale, running out of descriptors.
#include <gtest/gtest.h>
#include <sys/resource.h>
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

TEST(TextFile, NoDescriptorLeftGives4) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizers' own checks need descriptors while the error is being raised.
  GTEST_SKIP() << "not under the sanitizers";
#endif
  TempDir dir;
  dir.Write("in.txt", "x\r\n");
  int lowestFree = dup(0);
  close(lowestFree);
  rlimit saved;
  getrlimit(RLIMIT_NOFILE, &saved);
  rlimit low = saved;
  low.rlim_cur = lowestFree;  // the next descriptor is one too many
  setrlimit(RLIMIT_NOFILE, &low);
  TextFile f;
  f.Assign(dir.File("in.txt"));
  std::string message;
  int code = ErrorOf([&] { f.Reset(); }, &message);
  setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_EQ(code, 4);
  EXPECT_EQ(message, "Zu viele geöffnete Dateien");
}

}  // namespace

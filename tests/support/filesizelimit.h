// A disk that fills up and frees again, for this process only: while the limit is set,
// writes beyond that many bytes into any file fail half-way or at once, as on a full
// disk (EFBIG, which the run time reports as "Zu wenig Speicherplatz", 101). Needs no
// privileges, unlike a small file system mounted for the test.
#pragma once

#include <signal.h>
#include <sys/resource.h>

#include <cstddef>

class FileSizeLimit {
 public:
  FileSizeLimit() {
    getrlimit(RLIMIT_FSIZE, &saved_);
    oldHandler_ = signal(SIGXFSZ, SIG_IGN);  // the write fails instead of ending the test
  }
  ~FileSizeLimit() {
    Lift();
    signal(SIGXFSZ, oldHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  void Set(size_t bytes) {
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  void Lift() { setrlimit(RLIMIT_FSIZE, &saved_); }

 private:
  rlimit saved_{};
  void (*oldHandler_)(int) = SIG_DFL;
};

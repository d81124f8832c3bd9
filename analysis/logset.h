// Many logs read onto one time line, one file per unit of work on as many threads as
// asked: the logs are parsed side by side, a few ahead of the time line, and handed to
// it in the order of their start on the calling thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "analysis/logread.h"
#include "analysis/timeline.h"
#include "analysis/timemodel.h"

namespace analysis {

struct LogSetOptions {
  std::optional<GivenStart> start;      // for logs without header line
  std::optional<int> utcOffsetMinutes;  // the headers' zone; none: the machine's rules
  int threads = 0;                      // 0: one per core
};

// What reading the logs tells on the way, on the calling thread: a line reported, or a
// log that could not be read (the others are still read).
struct LogSetReports {
  std::function<void(const std::string& file, const std::string& message)> line;
  std::function<void(const std::string& file, const std::string& message)> failed;
};

// Reads `files` onto `sink` through a Timeline. Returns false when a log failed.
bool ReadLogSet(const std::vector<std::string>& files, const LogSetOptions& options,
                TimelineSink& sink, const LogSetReports& reports);

// Runs work(i) for i in 0 .. count - 1 on `threads` threads (0: one per core), each i once;
// done(i) runs on the calling thread for every i in order, as soon as work(i) has ended
// and at most `ahead` items after the last done. An exception of work(i) is raised on
// the calling thread in place of done(i); whatever ends the loop early (that, or done
// raising) stops the workers once their items are done and joins them. `ahead` must be at
// least 1 (std::invalid_argument).
void InOrderOnThreads(size_t count, int threads, size_t ahead,
                      const std::function<void(size_t)>& work,
                      const std::function<void(size_t)>& done);

int ThreadsFor(int asked);

}  // namespace analysis

/*
 * Reads many logs side by side and puts them onto one time line in the order of their start.
 * ReadLogSet first finds each log's start on the calling thread and sorts by it, as the time line
 * needs the order before the first log is read in full. InOrderOnThreads then parses on worker
 * threads while the calling thread reports and adds each log in turn, and used period buffers go
 * back to the workers.
 */
#include "analysis/logset.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <numeric>
#include <thread>

namespace analysis {

int ThreadsFor(int asked) {
  if (asked > 0) return asked;
  return int(std::max(1u, std::thread::hardware_concurrency()));
}

void InOrderOnThreads(size_t count, int threads, size_t ahead,
                      const std::function<void(size_t)>& work,
                      const std::function<void(size_t)>& done) {
  // No more workers than items; with one or none, everything runs on the calling thread and
  // `ahead` plays no part.
  const size_t workers = std::min(size_t(ThreadsFor(threads)), count);
  if (workers <= 1) {
    for (size_t i = 0; i < count; ++i) {
      work(i);
      done(i);
    }
    return;
  }
  // Few wake-ups: a worker wakes the caller only for the item it waits for, the caller
  // wakes one worker per item handed on.
  std::mutex mutex;
  std::condition_variable ready, room;
  std::vector<char> finished(count, 0);
  size_t next = 0, handed = 0;  // next to work on; next to hand to done
  auto worker = [&] {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      // Limits how many results pile up: with ahead 4 and two items handed on, items up to index 5
      // may start.
      room.wait(lock, [&] { return next >= count || next < handed + ahead; });
      if (next >= count) return;
      const size_t i = next++;
      lock.unlock();
      work(i);
      lock.lock();
      finished[i] = 1;
      // An item finished early needs no signal: the caller checks its flag before it sleeps, once
      // its turn comes.
      if (i == handed) ready.notify_one();
    }
  };
  std::vector<std::thread> pool;
  for (size_t t = 0; t < workers; ++t) pool.emplace_back(worker);
  while (handed < count) {
    {
      std::unique_lock<std::mutex> lock(mutex);
      ready.wait(lock, [&] { return finished[handed] != 0; });
    }
    // Runs without the lock, so workers carry on meanwhile. Only this thread changes handed, so it
    // may read it here unlocked.
    done(handed);
    std::lock_guard<std::mutex> lock(mutex);
    ++handed;
    room.notify_one();
  }
  {
    // Everything is taken: the workers still waiting for room see it and end.
    std::lock_guard<std::mutex> lock(mutex);
    room.notify_all();
  }
  for (std::thread& t : pool) t.join();
}

bool ReadLogSet(const std::vector<std::string>& files, const LogSetOptions& options,
                TimelineSink& sink, const LogSetReports& reports) {
  Zone zone = options.utcOffsetMinutes ? Zone::Fixed(*options.utcOffsetMinutes) : Zone::System();
  bool ok = true;
  struct Entry {
    size_t file;
    int64_t start;
  };
  std::vector<Entry> entries;
  for (size_t i = 0; i < files.size(); ++i) {
    try {
      entries.push_back({i, zone.UtcOfLocal(ReadLocalStart(files[i], options.start))});
    } catch (const std::exception& e) {
      ok = false;
      if (reports.failed) reports.failed(files[i], e.what());
    }
  }
  // Stable, so logs with the same start keep the order in which they were given.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return a.start < b.start; });

  // The periods' memory goes round from the logs done with to the next ones read.
  std::mutex spareMutex;
  std::vector<std::vector<int32_t>> spare;
  Timeline timeline(sink, [&](std::vector<int32_t>&& periods) {
    std::lock_guard<std::mutex> lock(spareMutex);
    spare.push_back(std::move(periods));
  });
  auto room = [&] {
    std::lock_guard<std::mutex> lock(spareMutex);
    if (spare.empty()) return std::vector<int32_t>();
    std::vector<int32_t> periods = std::move(spare.back());
    spare.pop_back();
    return periods;
  };
  const int threads = ThreadsFor(options.threads);
  // Sized up front: each worker writes only to its own item's elements, and the caller reads them
  // after that item is marked finished.
  std::vector<LogValues> logs(entries.size());
  std::vector<std::string> errors(entries.size());
  InOrderOnThreads(
      entries.size(), threads, size_t(threads) * 2,
      [&](size_t i) {
        // The error is kept as text for the calling thread, since an exception leaving a worker
        // thread would end the program.
        try {
          logs[i] = ReadLogValues(files[entries[i].file], entries[i].start, room());
        } catch (const std::exception& e) {
          errors[i] = e.what();
        }
      },
      [&](size_t i) {
        const std::string& file = files[entries[i].file];
        if (!errors[i].empty()) {
          ok = false;
          if (reports.failed) reports.failed(file, errors[i]);
          return;
        }
        if (reports.line)
          for (const std::string& message : logs[i].reports) reports.line(file, message);
        timeline.Add(std::move(logs[i]));
        logs[i] = LogValues();
      });
  timeline.Finish();
  return ok;
}

}  // namespace analysis

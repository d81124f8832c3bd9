#include "analysis/logset.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <numeric>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

#include "analysis/marks.h"
#include "platform/system.h"

namespace analysis {

int ThreadsFor(int asked) {
  if (asked > 0) return asked;
  return int(std::max(1u, std::thread::hardware_concurrency()));
}

namespace {

// The workers of InOrderOnThreads and what they share. Its end, also on the way out of
// an exception, tells the workers to stop taking items and joins them.
class OrderedPool {
 public:
  OrderedPool(size_t count, size_t ahead, const std::function<void(size_t)>& work)
      : count_(count), ahead_(ahead), work_(work), items_(count) {}
  ~OrderedPool() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    room_.notify_all();
    for (std::thread& t : threads_) t.join();
  }
  OrderedPool(const OrderedPool&) = delete;
  OrderedPool& operator=(const OrderedPool&) = delete;

  // Starts up to `workers` threads; fewer when the system will make no more, none only
  // raises.
  void Start(size_t workers) {
    for (size_t t = 0; t < workers; ++t) {
      try {
        threads_.emplace_back([this] { Work(); });
      } catch (const std::system_error&) {
        if (threads_.empty()) throw;
        return;
      }
    }
  }

  // Waits until item `i` (the next in order) has been worked on; raises what work raised.
  void WaitFor(size_t i) {
    std::unique_lock<std::mutex> lock(mutex_);
    ready_.wait(lock, [&] { return items_[i].finished; });
    if (items_[i].error) std::rethrow_exception(std::exchange(items_[i].error, nullptr));
  }

  // Item `i` has been handed on: one more may be worked on.
  void Handed() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++handed_;
    }
    room_.notify_one();
  }

 private:
  struct Item {
    bool finished = false;
    std::exception_ptr error;
  };

  // Few wake-ups: a worker wakes the caller only for the item it waits for, the caller
  // wakes one worker per item handed on.
  void Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      room_.wait(lock, [&] { return stop_ || next_ >= count_ || next_ < handed_ + ahead_; });
      if (stop_ || next_ >= count_) return;
      const size_t i = next_++;
      lock.unlock();
      std::exception_ptr error;
      try {
        work_(i);
      } catch (...) {
        error = std::current_exception();
      }
      lock.lock();
      items_[i].finished = true;
      items_[i].error = error;
      if (i == handed_) ready_.notify_one();
    }
  }

  const size_t count_, ahead_;
  const std::function<void(size_t)>& work_;
  std::mutex mutex_;
  std::condition_variable ready_, room_;
  std::vector<Item> items_;
  size_t next_ = 0, handed_ = 0;  // next to work on; next to hand to done
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace

void InOrderOnThreads(size_t count, int threads, size_t ahead,
                      const std::function<void(size_t)>& work,
                      const std::function<void(size_t)>& done) {
  // No item could ever be worked on ahead of the one handed on next.
  if (ahead == 0) throw std::invalid_argument("InOrderOnThreads: ahead must be at least 1");
  const size_t workers = std::min(size_t(ThreadsFor(threads)), count);
  if (workers <= 1) {
    for (size_t i = 0; i < count; ++i) {
      work(i);
      done(i);
    }
    return;
  }
  OrderedPool pool(count, ahead, work);
  pool.Start(workers);
  for (size_t i = 0; i < count; ++i) {
    pool.WaitFor(i);
    done(i);
    pool.Handed();
  }
}

bool ReadLogSet(const std::vector<std::string>& files, const LogSetOptions& options,
                TimelineSink& sink, const LogSetReports& reports) {
  Zone zone = options.utcOffsetMinutes ? Zone::Fixed(*options.utcOffsetMinutes) : Zone::System();
  bool ok = true;
  struct Entry {
    size_t file;
    int64_t header;  // the header's instant
    LogMarks marks;
    int64_t startMs;  // the first value's instant
  };
  std::vector<Entry> entries;
  for (size_t i = 0; i < files.size(); ++i) {
    try {
      const int64_t header = zone.UtcOfLocal(ReadLocalStart(files[i], options.start));
      LogMarks marks = ReadMarks(files[i], header);
      const Placement::Instant first = Placement(header, marks.marks).Of(0);
      entries.push_back(
          {i, header, std::move(marks), first.second * 1000 + std::max(first.millis, 0)});
    } catch (const std::exception& e) {
      ok = false;
      if (reports.failed) reports.failed(files[i], e.what());
    }
  }
  // Logs that start at the same moment (NetzLog_x.txt, NetzLog_x_2.txt) by their names, so
  // that the order they are given in changes nothing.
  auto name = [&](const Entry& e) {
    const std::string& file = files[e.file];
    const size_t separator = plat::sys::LastPathSeparator(file);
    return file.substr(separator == std::string::npos ? 0 : separator + 1);
  };
  std::stable_sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
    if (a.startMs != b.startMs) return a.startMs < b.startMs;
    const std::string na = name(a), nb = name(b);
    return na != nb ? na < nb : files[a.file] < files[b.file];
  });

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
  std::vector<LogValues> logs(entries.size());
  std::vector<std::string> errors(entries.size());
  InOrderOnThreads(
      entries.size(), threads, size_t(threads) * 2,
      [&](size_t i) {
        try {
          logs[i] = ReadLogValues(files[entries[i].file], entries[i].header, room());
          PlaceByMarks(logs[i], entries[i].marks.marks);
        } catch (const std::exception& e) {
          errors[i] = e.what();
        }
      },
      [&](size_t i) {
        const std::string& file = files[entries[i].file];
        if (reports.line)
          for (const std::string& message : entries[i].marks.reports)
            reports.line(entries[i].marks.file, message);
        if (!errors[i].empty()) {
          ok = false;
          if (reports.failed) reports.failed(file, errors[i]);
          return;
        }
        if (reports.line)
          for (const std::string& message : logs[i].reports) reports.line(file, message);
        if (reports.line && logs[i].unreported > 0)
          reports.line(file, MoreMessagesText(logs[i].unreported));
        timeline.Add(std::move(logs[i]));
        logs[i] = LogValues();
      });
  timeline.Finish();
  return ok;
}

}  // namespace analysis

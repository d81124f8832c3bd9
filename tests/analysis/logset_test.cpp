#include "analysis/logset.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/tempdir.h"

namespace analysis {
namespace {

TEST(InOrderOnThreads, HandsEveryItemOnInOrderWhateverFinishesFirst) {
  for (int threads : {1, 3, 8}) {
    for (size_t count : {size_t(0), size_t(1), size_t(50)}) {
      SCOPED_TRACE(std::to_string(threads) + " threads, " + std::to_string(count) + " items");
      // Atomics can be neither copied nor moved, so the vector gets its full size here and must
      // not grow.
      std::vector<std::atomic<int>> worked(count);
      std::vector<size_t> done;
      InOrderOnThreads(
          count, threads, 4,
          [&](size_t i) {
            if (i % 7 == 0) std::this_thread::yield();  // later ones may finish first
            ++worked[i];
          },
          [&](size_t i) {
            EXPECT_EQ(worked[i].load(), 1);
            // This vector has no lock: the hand-on step must run for one item at a time.
            done.push_back(i);
          });
      ASSERT_EQ(done.size(), count);
      for (size_t i = 0; i < count; ++i) EXPECT_EQ(done[i], i);
    }
  }
}

TEST(InOrderOnThreads, RefusesToWorkNoItemAhead) {
  size_t calls = 0;
  EXPECT_THROW(InOrderOnThreads(
                   5, 3, 0, [&](size_t) { ++calls; }, [&](size_t) { ++calls; }),
               std::invalid_argument);
  EXPECT_EQ(calls, 0u);
}

// An exception of either side ends the loop on the calling thread with every worker
// joined (a joinable thread left behind would end the process), in the order of the
// items: the items before it are all handed on, none after it.
TEST(InOrderOnThreads, AnExceptionEndsTheLoopWithTheWorkersJoined) {
  const struct {
    const char* name;
    bool inWork;
  } cases[] = {{"work raises", true}, {"done raises", false}};
  for (const auto& c : cases) {
    for (int threads : {1, 4}) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(threads) + " threads");
      std::atomic<int> worked{0};
      std::vector<size_t> done;
      try {
        InOrderOnThreads(
            40, threads, 3,
            [&](size_t i) {
              ++worked;
              if (c.inWork && i == 7) throw std::runtime_error("item 7");
            },
            [&](size_t i) {
              if (!c.inWork && i == 7) throw std::runtime_error("item 7");
              done.push_back(i);
            });
        ADD_FAILURE() << "no exception";
      } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "item 7");
      }
      ASSERT_EQ(done.size(), 7u);
      for (size_t i = 0; i < done.size(); ++i) EXPECT_EQ(done[i], i);
      // Work goes at most `ahead` items beyond the last one handed on.
      EXPECT_LE(worked.load(), 7 + 3);
    }
  }
}

// Seconds and values as the time line hands them on.
class Seconds : public TimelineSink {
 public:
  void Value(int64_t second, int32_t period, double) override {
    seen.push_back(std::to_string(second) + ":" + std::to_string(period));
  }
  void Missing(int64_t from, int64_t to) override {
    seen.push_back("gap " + std::to_string(from) + "-" + std::to_string(to));
  }
  std::vector<std::string> seen;
};

TEST(LogSet, ReadsLogsInTheOrderOfTheirStartOnAnyNumberOfThreads) {
  TempDir dir;
  std::vector<std::string> files;
  // Given in reverse order: each log a minute later than the one before, 3 values each,
  // the middle one with a bad line.
  for (int i = 4; i >= 0; --i) {
    const std::string name = "log" + std::to_string(i) + ".txt";
    dir.Write(name, "15.03.2024 10:0" + std::to_string(i) + ":00\r\n2000" + std::to_string(i) +
                        "\r\n" + (i == 2 ? "x\r\n" : "") + "20000\r\n20000\r\n");
    files.push_back(dir.File(name));
  }
  files.push_back(dir.File("missing.txt"));
  std::vector<std::string> first;
  for (int threads : {1, 2, 6}) {
    Seconds sink;
    std::vector<std::string> reports;
    LogSetOptions options;
    options.utcOffsetMinutes = 0;
    options.threads = threads;
    LogSetReports r;
    r.line = r.failed = [&](const std::string& file, const std::string& message) {
      reports.push_back(file.substr(file.size() - 8) + " " + message.substr(0, 16));
    };
    EXPECT_FALSE(ReadLogSet(files, options, sink, r));  // one is missing
    // Five logs of 3 values, with 4 gaps between them, make 19 entries.
    ASSERT_EQ(sink.seen.size(), 5u * 3 + 4);
    const int64_t start = DaysFromCivil({2024, 3, 15}) * kSecondsPerDay + 10 * 3600;
    EXPECT_EQ(sink.seen[0], std::to_string(start) + ":20000");
    EXPECT_EQ(sink.seen[3], "gap " + std::to_string(start + 3) + "-" + std::to_string(start + 60));
    EXPECT_EQ(sink.seen[4], std::to_string(start + 60) + ":20001");
    ASSERT_EQ(reports.size(), 2u);
    // The file that cannot be read is reported before the bad line, although it was given last.
    EXPECT_EQ(reports[0].substr(0, 8), "sing.txt");  // missing.txt
    EXPECT_EQ(reports[1], "log2.txt Error in line 3:");
    // The run on one thread is the reference for the later ones.
    if (first.empty()) first = sink.seen;
    EXPECT_EQ(sink.seen, first);
  }
}

}  // namespace
}  // namespace analysis

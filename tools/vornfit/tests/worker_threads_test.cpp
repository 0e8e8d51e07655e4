#include "parallel/worker_threads.h"

#include "parallel/parallel_fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>
#include <stdexcept>

namespace vornfit {
namespace {

TEST(WorkerThreads, EveryThreadRunsTheWorkOnce) {
  std::atomic<int> runs{0};
  EXPECT_EQ(run_on_threads(6, [&] { ++runs; }), 6);
  EXPECT_EQ(runs, 6);
}

// Thrown in another thread, the error would end the process.
TEST(WorkerThreads, AnErrorOfAnyThreadIsThrownToTheCaller) {
  std::atomic<int> runs{0};
  const auto fail_in_one = [&] {
    if (++runs == 3) throw std::runtime_error("out of room");
  };
  EXPECT_THROW(run_on_threads(4, fail_in_one), std::runtime_error);
  EXPECT_EQ(runs, 4);
}

// A pool shares its budget among its threads, so that the pools they start
// in turn (an analysis per thread, each with threads of differences) keep
// the process within the budget that --jobs sets.
TEST(WorkerThreads, NestedPoolsShareTheBudgetOfTheirCaller) {
  if (most_threads() < 8) GTEST_SKIP() << "fewer than 8 threads allowed here";
  const struct {
    int budget, outer;
    std::vector<int> inner;  // the threads each outer thread's pool ran, sorted
  } cases[] = {
      {3, 8, {1, 1, 1}},     // the outer pool takes the whole budget
      {8, 2, {4, 4}},        // each of two threads runs four
      {7, 2, {3, 4}},        // the remainder to one of them
      {8, 1, {8}},           // one thread keeps it all
  };
  for (const auto& c : cases) {
    const ThreadBudget budget(c.budget);
    std::mutex mu;
    std::vector<int> inner;
    const int outer = run_on_threads(c.outer, [&] {
      const int ran = run_on_threads(100, [] {});
      std::lock_guard<std::mutex> lock(mu);
      inner.push_back(ran);
    });
    std::sort(inner.begin(), inner.end());
    EXPECT_EQ(outer, static_cast<int>(c.inner.size())) << c.budget << " " << c.outer;
    EXPECT_EQ(inner, c.inner) << c.budget << " " << c.outer;
    EXPECT_EQ(thread_budget(), c.budget);  // the caller's own, given back
  }
}

TEST(WorkerThreads, NoBudgetExceedsAFewThreadsPerCore) {
  const ThreadBudget budget(1000000);
  EXPECT_EQ(thread_budget(), kThreadsPerCore * cores());
  EXPECT_EQ(thread_count(1000000, 1000000), kThreadsPerCore * cores());
  EXPECT_EQ(thread_count(5, 2), 2);
}

}  // namespace
}  // namespace vornfit

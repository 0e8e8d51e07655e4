#include "parallel/worker_threads.h"

#include <gtest/gtest.h>

#include <atomic>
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

}  // namespace
}  // namespace vornfit

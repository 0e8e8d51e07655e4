#include "parallel/worker_threads.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace vornfit {

namespace {

thread_local int budget = 0;  // 0: most_threads()

}  // namespace

int cores() { return static_cast<int>(std::max(1u, std::thread::hardware_concurrency())); }

int most_threads() { return kThreadsPerCore * cores(); }

int thread_budget() { return budget > 0 ? budget : most_threads(); }

ThreadBudget::ThreadBudget(int threads) : before_(budget) { budget = std::clamp(threads, 1, most_threads()); }

ThreadBudget::~ThreadBudget() { budget = before_; }

int run_on_threads(int asked, const std::function<void()>& work) {
  const int whole = thread_budget();
  const int threads = std::clamp(asked, 1, whole);
  // Thread t's share of the budget for the pools it starts; the shares sum
  // to the whole.
  const auto share = [&](int t) { return whole / threads + (t < whole % threads ? 1 : 0); };
  std::mutex mu;
  std::condition_variable start;
  bool started = false;
  int working = threads;
  // An exception may not leave a thread (that would end the process), so the
  // first one is carried to the calling thread and thrown there.
  std::exception_ptr failure;
  auto guarded = [&](int t) {
    const ThreadBudget own(share(t));
    try {
      work();
    } catch (...) {
      std::lock_guard<std::mutex> lock(mu);
      if (!failure) failure = std::current_exception();
    }
  };
  // Thread t works only when t < working, known once every thread is made,
  // and starts once the threads sent away have ended: until their stacks
  // are given back the work may find no memory at all.
  bool room = false;
  auto body = [&](int t) {
    {
      std::unique_lock<std::mutex> lock(mu);
      start.wait(lock, [&] { return started; });
      if (t >= working) return;
      start.wait(lock, [&] { return room; });
    }
    guarded(t);
  };

  std::vector<std::thread> pool;
  pool.reserve(static_cast<size_t>(std::max(threads - 1, 0)));  // no allocation while memory runs out
  std::error_code refused;
  try {
    for (int t = 1; t < threads; ++t) pool.emplace_back(body, t);
  } catch (const std::system_error& e) {
    // The system ran out of threads or of memory for their stacks: half of
    // those made are sent away, so that the rest have room for their work.
    working = static_cast<int>(pool.size() + 1 + 1) / 2;
    refused = e.code();
  }
  {
    std::lock_guard<std::mutex> lock(mu);
    started = true;
  }
  start.notify_all();
  for (size_t t = static_cast<size_t>(working) - 1; t < pool.size(); ++t) pool[t].join();
  if (refused)
    std::fprintf(stderr, "vornfit: warning: the system started %zu of the %d threads asked for (%s); going on with %d\n",
                 pool.size() + 1, threads, refused.message().c_str(), working);
  {
    std::lock_guard<std::mutex> lock(mu);
    room = true;
  }
  start.notify_all();
  guarded(0);
  for (size_t t = 0; t + 1 < static_cast<size_t>(working) && t < pool.size(); ++t) pool[t].join();
  if (failure) std::rethrow_exception(failure);
  return working;
}

void run_pieces(int threads, int pieces, const std::function<void(int)>& piece) {
  std::atomic<int> next{0};
  run_on_threads(std::min(threads > 0 ? threads : cores(), pieces), [&] {
    for (int k = next++; k < pieces; k = next++) piece(k);
  });
}

}  // namespace vornfit

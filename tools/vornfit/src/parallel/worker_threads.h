// Work shared by a number of threads that each take the next piece from a
// common counter, so that fewer threads only take longer.
#pragma once

#include <functional>

namespace vornfit {

// The most threads vornfit runs at once, whatever is asked: a few per core.
// More only share the cores, each with a stack and a malloc arena of its own.
inline constexpr int kThreadsPerCore = 4;
int cores();
int most_threads();

// The threads that the calling thread may run, itself among them, in the
// pools it starts and in those that their threads start in turn: a pool of n
// threads shares its budget out among them, so that nested pools (analyses
// side by side, each with its own threads of differences) stay within it.
// most_threads() unless a ThreadBudget on this thread says fewer.
int thread_budget();

// Sets the calling thread's budget for the life of the object (at least 1,
// at most most_threads()).
class ThreadBudget {
 public:
  explicit ThreadBudget(int threads);
  ~ThreadBudget();
  ThreadBudget(const ThreadBudget&) = delete;
  ThreadBudget& operator=(const ThreadBudget&) = delete;

 private:
  int before_;
};

// Runs `work` on `threads` threads (no more than the calling thread's
// budget), the calling one among them, and returns when all have returned. When the system refuses a thread (too many, or too
// little memory for its stack), the threads started so far do the work and
// one warning line on standard error says so. The first exception that
// `work` throws on any thread is thrown here once all have returned.
// Returns the threads that ran.
int run_on_threads(int threads, const std::function<void()>& work);

// Runs piece(k) once for every k below `pieces` on at most `threads`
// threads (0: one per core) and no more than there are pieces, each thread
// taking the next k.
void run_pieces(int threads, int pieces, const std::function<void(int)>& piece);

}  // namespace vornfit

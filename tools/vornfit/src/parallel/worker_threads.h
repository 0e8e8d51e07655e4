// Work shared by a number of threads that each take the next piece from a
// common counter, so that fewer threads only take longer.
#pragma once

#include <functional>

namespace vornfit {

// Runs `work` on `threads` threads, the calling one among them, and returns
// when all have returned. When the system refuses a thread (too many, or too
// little memory for its stack), the threads started so far do the work and
// one warning line on standard error says so. The first exception that
// `work` throws on any thread is thrown here once all have returned.
// Returns the threads that ran.
int run_on_threads(int threads, const std::function<void()>& work);

}  // namespace vornfit

// A progress bar on standard error while fits run, with the count and the
// time left at the pace so far, drawn only when standard error is a
// terminal, so that logs and pipes get no control characters. There a long
// run says instead, once, after its first fits, how long it will take.
#pragma once

#include <chrono>
#include <cstdio>
#include <functional>

namespace vornfit {

class ProgressBar {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // Draws on `out` when it is a terminal, else writes there only the
  // estimate of a long run; `clock` tells the time (a test's own clock).
  explicit ProgressBar(std::FILE* out = stderr, Clock clock = std::chrono::steady_clock::now);
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;
  // Ends the line of a bar left unfinished (a command that failed). A
  // finished bar has ended its line itself.
  ~ProgressBar();

  // Redraws the bar; at done == total ends its line with the time taken.
  // A later call (the next stage of a command) starts a new bar.
  void operator()(int done, int total);

 private:
  void draw(int done, int total, double elapsed);
  void say_estimate(int done, int total, double elapsed);

  std::FILE* out_;
  bool terminal_;
  Clock clock_;
  bool drawn_ = false;
  bool estimated_ = false;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace vornfit

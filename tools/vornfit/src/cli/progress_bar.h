// A progress bar on standard error while fits run, with the count and the
// time left at the pace so far, drawn only when standard error is a
// terminal, so that logs and pipes get no control characters.
#pragma once

#include <chrono>
#include <cstdio>

namespace vornfit {

class ProgressBar {
 public:
  // Draws on `out` only when it is a terminal.
  explicit ProgressBar(std::FILE* out = stderr);
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;
  // Ends the line of a bar left unfinished (a command that failed). A
  // finished bar has ended its line itself.
  ~ProgressBar();

  // Redraws the bar; at done == total ends its line with the time taken.
  // A later call (the next stage of a command) starts a new bar.
  void operator()(int done, int total);

 private:
  std::FILE* out_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace vornfit

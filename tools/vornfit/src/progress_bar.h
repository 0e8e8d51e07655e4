// A progress bar on standard error while fits run, drawn only when standard
// error is a terminal, so that logs and pipes get no control characters.
#pragma once

#include <cstdio>

namespace vornfit {

class ProgressBar {
 public:
  // Draws on `out` only when it is a terminal.
  explicit ProgressBar(std::FILE* out = stderr);
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;
  // Ends the bar's line.
  ~ProgressBar();

  void operator()(int done, int total);

 private:
  std::FILE* out_;
  bool drawn_ = false;
};

}  // namespace vornfit

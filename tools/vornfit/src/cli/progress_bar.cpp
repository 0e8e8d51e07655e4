#include "cli/progress_bar.h"

#include <string>

#include <unistd.h>

namespace vornfit {

constexpr int kWidth = 40;

ProgressBar::ProgressBar(std::FILE* out) : out_(isatty(fileno(out)) ? out : nullptr) {}

ProgressBar::~ProgressBar() {
  if (drawn_) std::fputc('\n', out_);
}

void ProgressBar::operator()(int done, int total) {
  if (out_ == nullptr || total <= 0) return;
  const int filled = done * kWidth / total;
  const std::string bar = std::string(static_cast<size_t>(filled), '#') + std::string(static_cast<size_t>(kWidth - filled), '.');
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  if (done < total) {
    const double left = done > 0 ? elapsed / done * (total - done) : 0;
    std::fprintf(out_, "\r[%s] %d/%d fits, %.0f s left ", bar.c_str(), done, total, left);
    drawn_ = true;
  } else {  // the bar's line ends, so that what follows starts a line of its own
    std::fprintf(out_, "\r[%s] %d/%d fits in %.0f s       \n", bar.c_str(), done, total, elapsed);
    drawn_ = false;
    start_ = std::chrono::steady_clock::now();
  }
  std::fflush(out_);
}

}  // namespace vornfit

#include "cli/progress_bar.h"

#include <string>
#include <utility>

#include <unistd.h>

namespace vornfit {
namespace {

constexpr int kWidth = 40;
// The pace of the first fits estimates the rest; a run that would last
// longer than a minute says so where no bar is drawn. The pace is taken
// over at least ten fits and two seconds: the first few milliseconds of a
// run (its threads starting, a core waking up) say little of the rest.
constexpr int kFirstFits = 10;
constexpr double kPaceSeconds = 2;
constexpr double kLongRun = 60;

// A span of time in the unit a reader plans with: "40 s", "12 min",
// "3.5 h", "80 days".
std::string duration_text(double seconds) {
  char s[64];
  if (seconds < 60)
    std::snprintf(s, sizeof s, "%.0f s", seconds);
  else if (seconds < 3600)
    std::snprintf(s, sizeof s, "%.0f min", seconds / 60);
  else if (seconds < 48 * 3600)
    std::snprintf(s, sizeof s, "%.1f h", seconds / 3600);
  else
    std::snprintf(s, sizeof s, "%.0f days", seconds / 86400);
  return s;
}

double time_left(double elapsed, int done, int total) { return done > 0 ? elapsed / done * (total - done) : 0; }

}  // namespace

ProgressBar::ProgressBar(std::FILE* out, Clock clock)
    : out_(out), terminal_(isatty(fileno(out)) != 0), clock_(std::move(clock)), start_(clock_()) {}

ProgressBar::~ProgressBar() {
  if (drawn_) std::fputc('\n', out_);
}

void ProgressBar::operator()(int done, int total) {
  if (total <= 0) return;
  const double elapsed = std::chrono::duration<double>(clock_() - start_).count();
  if (terminal_)
    draw(done, total, elapsed);
  else if (!estimated_ && done >= kFirstFits && elapsed >= kPaceSeconds && done < total)
    say_estimate(done, total, elapsed);
  if (done == total) {  // the next call is a new stage's
    start_ = clock_();
    estimated_ = false;
  }
}

void ProgressBar::draw(int done, int total, double elapsed) {
  const int filled = static_cast<int>(static_cast<long long>(done) * kWidth / total);
  const std::string bar = std::string(static_cast<size_t>(filled), '#') + std::string(static_cast<size_t>(kWidth - filled), '.');
  // The tail keeps one width, so that a shorter one overwrites a longer.
  if (done < total) {
    const std::string tail = ", " + duration_text(time_left(elapsed, done, total)) + " left";
    std::fprintf(out_, "\r[%s] %d/%d fits%-16s", bar.c_str(), done, total, tail.c_str());
    drawn_ = true;
  } else {  // the bar's line ends, so that what follows starts a line of its own
    const std::string tail = " in " + duration_text(elapsed);
    std::fprintf(out_, "\r[%s] %d/%d fits%-16s\n", bar.c_str(), done, total, tail.c_str());
    drawn_ = false;
  }
  std::fflush(out_);
}

void ProgressBar::say_estimate(int done, int total, double elapsed) {
  estimated_ = true;
  const double left = time_left(elapsed, done, total);
  if (left <= kLongRun) return;
  std::fprintf(out_, "vornfit: %d fits will take about %s, at the pace of the first %d\n", total,
               duration_text(elapsed + left).c_str(), done);
  std::fflush(out_);
}

}  // namespace vornfit

#include "cli/progress_bar.h"

#include <gtest/gtest.h>

#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace vornfit {
namespace {

// What a bar draws on a terminal: the master side of a pseudo-terminal,
// with the line discipline's output translation off.
class Terminal {
 public:
  Terminal() {
    termios raw{};
    cfmakeraw(&raw);
    EXPECT_EQ(openpty(&master_, &slave_, nullptr, &raw, nullptr), 0);
    out_ = fdopen(slave_, "w");
  }
  ~Terminal() { ::close(master_); }
  std::FILE* out() const { return out_; }
  // Everything drawn: the terminal's side is closed, so that reading ends.
  std::string drawn() {
    std::fclose(out_);
    std::string s;
    char buf[4096];
    for (ssize_t n; (n = ::read(master_, buf, sizeof buf)) > 0;) s.append(buf, static_cast<size_t>(n));
    return s;
  }

 private:
  int master_ = -1, slave_ = -1;
  std::FILE* out_ = nullptr;
};

// A clock that stands still until the test moves it.
class TestClock {
 public:
  ProgressBar::Clock clock() {
    return [this] { return now_; };
  }
  void advance(double seconds) {
    now_ += std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
  }

 private:
  std::chrono::steady_clock::time_point now_;
};

// What a file that is no terminal holds after the bar is called, each call
// `seconds` after the one before.
std::string written(const std::vector<std::pair<int, int>>& calls, double seconds) {
  std::FILE* f = std::tmpfile();
  TestClock clock;
  {
    ProgressBar bar(f, clock.clock());
    for (const auto& [done, total] : calls) {
      clock.advance(seconds);
      bar(done, total);
    }
  }
  std::string s(static_cast<size_t>(std::ftell(f)), '\0');
  std::rewind(f);
  s.resize(std::fread(s.data(), 1, s.size(), f));
  std::fclose(f);
  return s;
}

// The summary after the bar starts a line of its own, and no blank line
// follows the bar; the time left is the pace so far.
TEST(ProgressBar, AFinishedBarEndsItsLineOnce) {
  Terminal t;
  TestClock clock;
  {
    ProgressBar bar(t.out(), clock.clock());
    clock.advance(3);
    bar(1, 2);
    clock.advance(3);
    bar(2, 2);
  }
  EXPECT_EQ(t.drawn(), "\r[####################....................] 1/2 fits, 3 s left      "
                       "\r[########################################] 2/2 fits in 6 s         \n");
}

TEST(ProgressBar, AnUnfinishedBarIsEndedWhenItGoes) {
  Terminal t;
  TestClock clock;
  {
    ProgressBar bar(t.out(), clock.clock());
    clock.advance(7200);
    bar(1, 4);
  }
  EXPECT_EQ(t.drawn(), "\r[##########..............................] 1/4 fits, 6.0 h left    \n");
}

// Where no bar is drawn, a long run says once, after its first ten fits
// and two seconds, how long it takes in all; a short one says nothing.
TEST(ProgressBar, ALongRunSaysItsTimeOnceWhereNoBarIsDrawn) {
  const auto first_fits = [](int total) {
    std::vector<std::pair<int, int>> calls;
    for (int done = 1; done <= std::min(400, total); ++done) calls.push_back({done, total});
    return calls;
  };
  const struct {
    int total;
    double seconds_per_fit;
    std::string said;
  } cases[] = {
      {1000000000, 0.00691, "vornfit: 1000000000 fits will take about 80 days, at the pace of the first 290\n"},
      {1000, 6, "vornfit: 1000 fits will take about 1.7 h, at the pace of the first 10\n"},
      {1000, 0.1, "vornfit: 1000 fits will take about 2 min, at the pace of the first 20\n"},
      {500, 0.1, ""},  // 50 s left
      {10, 100, ""},   // done before it could be said
  };
  for (const auto& c : cases) EXPECT_EQ(written(first_fits(c.total), c.seconds_per_fit), c.said) << c.total;
}

// Each stage of a command (the fits of a grid, then the BLRT's) is
// estimated on its own.
TEST(ProgressBar, EachStageIsEstimatedOnItsOwn) {
  std::vector<std::pair<int, int>> calls;
  for (int done = 1; done <= 20; ++done) calls.push_back({done, 20});
  for (int done = 1; done <= 10; ++done) calls.push_back({done, 1000});
  EXPECT_EQ(written(calls, 10), "vornfit: 20 fits will take about 3 min, at the pace of the first 10\n"
                                "vornfit: 1000 fits will take about 2.8 h, at the pace of the first 10\n");
}

}  // namespace
}  // namespace vornfit

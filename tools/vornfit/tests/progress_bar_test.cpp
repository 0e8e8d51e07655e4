#include "cli/progress_bar.h"

#include <gtest/gtest.h>

#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <string>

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

// The summary after the bar starts a line of its own, and no blank line
// follows the bar.
TEST(ProgressBar, AFinishedBarEndsItsLineOnce) {
  Terminal t;
  {
    ProgressBar bar(t.out());
    bar(1, 2);
    bar(2, 2);
  }
  EXPECT_EQ(t.drawn(), "\r[####################....................] 1/2 fits, 0 s left "
                       "\r[########################################] 2/2 fits in 0 s       \n");
}

TEST(ProgressBar, AnUnfinishedBarIsEndedWhenItGoes) {
  Terminal t;
  {
    ProgressBar bar(t.out());
    bar(1, 4);
  }
  EXPECT_EQ(t.drawn(), "\r[##########..............................] 1/4 fits, 0 s left \n");
}

TEST(ProgressBar, NothingIsDrawnOnAFileThatIsNoTerminal) {
  std::FILE* f = std::tmpfile();
  {
    ProgressBar bar(f);
    bar(1, 1);
  }
  EXPECT_EQ(std::ftell(f), 0);
  std::fclose(f);
}

}  // namespace
}  // namespace vornfit

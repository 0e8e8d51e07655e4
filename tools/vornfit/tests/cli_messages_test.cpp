// What run_cli says when a command is refused: one line, whatever the
// message quotes.
#include "cli/cli.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_files.h"

namespace vornfit {
namespace {

using testing::ScratchDir;

struct Said {
  int status;
  std::string error;
};

Said run(std::vector<std::string> words) {
  words.insert(words.begin(), "vornfit");
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  ::testing::internal::CaptureStderr();
  ::testing::internal::CaptureStdout();
  const int status = run_cli(static_cast<int>(argv.size()), argv.data());
  Said said{status, ::testing::internal::GetCapturedStderr()};
  ::testing::internal::GetCapturedStdout();
  return said;
}

// A path a user typed is quoted as it is, but its control characters and
// bytes that are not UTF-8 are shown as escapes, so that the message is
// one line for logs and for the scripts that read them.
TEST(CliMessages, AMessageStaysOnOneLineWhateverItQuotes) {
  ScratchDir d;
  const std::string dir = d.path("no\nsuch\xff");
  const Said said = run({"fit", dir});
  EXPECT_EQ(said.status, 1);
  EXPECT_EQ(said.error, "vornfit: " + d.path("no\\nsuch\\xff") + "/INPUT: no such file\n");
}

}  // namespace
}  // namespace vornfit

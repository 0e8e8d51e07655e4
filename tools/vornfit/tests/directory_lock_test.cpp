// Commands that write a directory take its lock, and refuse while another
// process holds it: a fit ending in the middle of a bootstrap of the fit
// before it would leave a bootstrap of one fit beside another.
#include "base/directory_lock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "cli/cli.h"
#include "commands/fit_command.h"
#include "commands/prepare.h"
#include "test_files.h"

namespace vornfit {
namespace {

using testing::ScratchDir;

std::map<std::string, std::string> files_of(const std::string& dir) {
  std::map<std::string, std::string> f;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
    if (e.is_regular_file()) f[e.path().string()] = read_file(e.path().string());
  return f;
}

TEST(DirectoryLock, EveryCommandThatWritesTheDirectoryWaitsForItsLock) {
  ScratchDir d;
  write_file(d.path("r.csv"), "a,b,c\n1,2,1\n2,1,2\n1,1,1\n2,2,2\n1,2,2\n2,2,2\n1,1,2\n");
  const std::string dir = d.path("out");
  prepare(d.path("r.csv"), dir, {{}, {2, ThresholdModel::per_rater, false, false}, ""});
  fit_directory(dir, {2, 1, 1}, nullptr);
  const auto before = files_of(d.path());
  const struct {
    std::vector<std::string> args;
    const char* command;
  } cases[] = {
      {{"fit", dir}, "fit"},
      {{"bootstrap", dir, "-B", "2"}, "bootstrap"},
      {{"prepare", d.path("r.csv"), "-o", dir, "--force"}, "prepare"},
      {{"export", dir, "--csv"}, "export"},
  };
  {
    const DirectoryLock held(dir, "test");  // as another process's: flock is per open of the directory
    for (const auto& c : cases) {
      std::vector<std::string> words{"vornfit"};
      words.insert(words.end(), c.args.begin(), c.args.end());
      std::vector<char*> argv;
      for (std::string& w : words) argv.push_back(w.data());
      ::testing::internal::CaptureStderr();
      ::testing::internal::CaptureStdout();
      const int status = run_cli(static_cast<int>(argv.size()), argv.data());
      const std::string said = ::testing::internal::GetCapturedStderr();
      ::testing::internal::GetCapturedStdout();
      EXPECT_EQ(status, 1) << c.command;
      EXPECT_EQ(said, "vornfit: " + dir + ": another vornfit command is writing there (prepare, fit, bootstrap or "
                                          "export --csv); run " + c.command + " again once it has ended\n");
      EXPECT_EQ(files_of(d.path()), before) << c.command;
    }
  }
  EXPECT_EQ(testing::error_of([&] { DirectoryLock again(dir, "fit"); }), "");  // given back with the object
}

}  // namespace
}  // namespace vornfit

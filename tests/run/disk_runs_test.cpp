// Whole runs on real files, each a child process in a scratch directory so
// that it can be given a file size limit, be killed or have its memory
// measured. A run whose report cannot be written in full, on either way to
// finish, and a run killed during its search must leave the START and OUTPUT
// of an earlier run as they were, and no temporary file behind; the largest
// work the program allows runs to its end in little memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "run/driver.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = fs::path(__FILE__).parent_path() / "hostile";
const std::string kEarlierReport = "the report of an earlier run\r\n";
const std::string kEarlierStart = "   0.50000000000000000\r\n";

std::string contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void put(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

// A working directory holding a design's INPUT and DATA and the OUTPUT and
// START of an earlier run; removed at the end.
class Scratch {
 public:
  explicit Scratch(const char* design) {
    char name[] = "/tmp/vorn-interrupted-XXXXXX";
    dir_ = ::mkdtemp(name);
    for (const char* f : {"INPUT", "DATA"}) fs::copy_file(kFixtures / design / f, dir_ / f);
    put(dir_ / "OUTPUT", kEarlierReport);
    put(dir_ / "START", kEarlierStart);
  }
  ~Scratch() { fs::remove_all(dir_); }

  const fs::path& dir() const { return dir_; }

  void expect_earlier_files_intact() const {
    EXPECT_EQ(contents(dir_ / "OUTPUT"), kEarlierReport);
    EXPECT_EQ(contents(dir_ / "START"), kEarlierStart);
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"DATA", "INPUT", "OUTPUT", "START"})) << "a temporary file was left";
  }

 private:
  fs::path dir_;
};

// Starts the program's run in a child process in `dir`, its console going to
// console_fd and its error report, if any, to error_fd. A file_limit above 0
// makes every write past that many bytes of a file fail, as on a full disk.
pid_t start_run(const fs::path& dir, int console_fd, int error_fd, rlim_t file_limit) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  if (::chdir(dir.c_str()) != 0) ::_exit(3);
  if (file_limit > 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{file_limit, file_limit};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  DiskFiles files;
  auto st = std::make_unique<RunState>();
  const RunOutcome end = run_vorn(*st, files, ::fdopen(console_fd, "w"));
  if (::write(error_fd, end.error.data(), end.error.size()) < 0) ::_exit(4);
  ::_exit(end.status);
}

// The exit status of a child that ended by itself, or -1.
int exit_status(pid_t pid, rusage* usage = nullptr) {
  int status = 0;
  if (::wait4(pid, &status, 0, usage) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

std::string read_all(int fd) {
  std::string bytes;
  char buf[4096];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) bytes.append(buf, static_cast<size_t>(n));
  return bytes;
}

// The control file of a design with MAXEV replaced.
std::string input_with_maxev(const char* design, const std::string& maxev) {
  std::string input = contents(kFixtures / design / "INPUT");
  const size_t line2 = input.find("\r\n") + 2;
  return input.replace(line2, input.find("\r\n", line2) - line2, maxev);
}

// Where the report that a run of `input` writes is cut between two lines:
// the offset just after the first line end past its middle, and the number
// of the line that follows.
struct Cut {
  rlim_t offset;
  int next_line;
};

Cut cut_in_the_middle(const std::string& input) {
  MemoryFiles files;
  files.files["INPUT"] = input;
  files.files["DATA"] = contents(kFixtures / "small" / "DATA");
  auto st = std::make_unique<RunState>();
  EXPECT_EQ(run_vorn(*st, files, nullptr).status, 0);
  const std::string& report = files.files["OUTPUT"];
  const size_t at = report.find("\r\n", report.size() / 2) + 2;
  EXPECT_LT(files.files["START"].size(), at) << "the new START must fit below the limit";
  return {at, 1 + static_cast<int>(std::count(report.begin(), report.begin() + static_cast<long>(at), '\n'))};
}

// A write that fails between two lines of the report: on a normal end and at
// the evaluation limit (which saves START first), both earlier files stay as
// they were and the error names the line that could not be written.
TEST(InterruptedRun, FailedWriteLeavesEarlierFiles) {
  for (const char* maxev : {"100000", "30"}) {
    SCOPED_TRACE(std::string("MAXEV ") + maxev);
    Scratch scratch("small");
    put(scratch.dir() / "INPUT", input_with_maxev("small", maxev));
    const Cut cut = cut_in_the_middle(input_with_maxev("small", maxev));
    int errors[2];
    ASSERT_EQ(::pipe(errors), 0);
    const int console = ::open("/dev/null", O_WRONLY);
    const pid_t pid = start_run(scratch.dir(), console, errors[1], cut.offset);
    ::close(console);
    ::close(errors[1]);
    const std::string error = read_all(errors[0]);
    ::close(errors[0]);
    ASSERT_EQ(exit_status(pid), 1);
    EXPECT_EQ(error, "OUTPUT, line " + std::to_string(cut.next_line) +
                         " (channel 2): cannot write the file: File too large; the earlier OUTPUT is left as it was");
    scratch.expect_earlier_files_intact();
  }
}

// The largest design runs for seconds; it is killed once its first progress
// lines have reached the console, in the middle of the search.
TEST(InterruptedRun, KilledSearchLeavesEarlierFiles) {
  Scratch scratch("largest_work");
  int console[2];
  ASSERT_EQ(::pipe(console), 0);
  const int errors = ::open("/dev/null", O_WRONLY);
  const pid_t pid = start_run(scratch.dir(), console[1], errors, 0);
  ::close(errors);
  ::close(console[1]);
  char first[256];
  const ssize_t got = ::read(console[0], first, sizeof first);
  ::kill(pid, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ::close(console[0]);
  ASSERT_GT(got, 0) << "no progress line came";
  EXPECT_EQ(std::string(first, static_cast<size_t>(got)).find("Convergence"), std::string::npos);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before it was killed";
  scratch.expect_earlier_files_intact();
}

// 1000 listed patterns of 30 items under a model of 70 parameters, stopped
// at 400 evaluations: every table is at its capacity and the report holds
// all 1000 patterns. The whole converged run (about 35000 evaluations) peaks
// at the same memory, which does not grow with the evaluations.
TEST(LargestWork, RunsToItsEndInLittleMemory) {
  Scratch scratch("largest_work");
  put(scratch.dir() / "INPUT", input_with_maxev("largest_work", "400"));
  const int quiet = ::open("/dev/null", O_WRONLY);
  const pid_t pid = start_run(scratch.dir(), quiet, quiet, 0);
  ::close(quiet);
  rusage usage{};
  ASSERT_EQ(exit_status(pid, &usage), 0);
  const std::string start = contents(scratch.dir() / "START");
  EXPECT_EQ(std::count(start.begin(), start.end(), '\n'), 70);
  const std::string report = contents(scratch.dir() / "OUTPUT");
  EXPECT_NE(report.find("   Convergence not reached\r\n"), std::string::npos);
  EXPECT_NE(report.find("\r\n   1000 "), std::string::npos) << "the last pattern's row is missing";
#if !defined(__SANITIZE_ADDRESS__)
  EXPECT_LT(usage.ru_maxrss, 50 * 1024) << "peak memory in kB";
#endif
}

}  // namespace
}  // namespace vorn

// How the commands write and trust their files: never through a link planted
// in a directory they write, a named device or FIFO written in place, no
// output over a file a directory needs, a fit's files one set or refused as
// mixed, and a refused command leaving every file as it was.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "commands/bootstrap_command.h"
#include "commands/compare.h"
#include "commands/export_command.h"
#include "commands/fit_command.h"
#include "commands/plot_command.h"
#include "commands/prepare.h"
#include "inference/fitted_directory.h"
#include "test_files.h"

namespace vornfit {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDir;

const PrepareOptions kPrepare{{{"A", "B", "C", "D", "E", "F", "G"}, {"neg", "pos"}},
                              {2, ThresholdModel::identical, true, false},
                              ""};

// Every entry below `dir`: its path, kind and bytes, links as their targets.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
  std::map<std::string, std::string> s;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    const std::string name = fs::relative(e.path(), dir).string();
    if (e.is_symlink()) s[name] = "link to " + fs::read_symlink(e.path()).string();
    else if (e.is_regular_file()) s[name] = read_file(e.path().string());
    else s[name] = "directory";
  }
  return s;
}

// A fitted directory `fit` and, beside it, `outside`: a file that no
// command may write through a link.
class Written : public ::testing::Test {
 protected:
  void SetUp() override {
    prepare(testing::fixture("carcinoma_dichotomised.csv"), dir(), kPrepare);
    fit_directory(dir(), {3, 2, 1}, nullptr);
    write_file(outside(), "not to be written\n");
  }
  std::string dir() const { return scratch_.path("fit"); }
  std::string in_dir(const std::string& name) const { return path_in(dir(), name); }
  std::string outside() const { return scratch_.path("outside"); }

  ScratchDir scratch_;
};

// Links planted at the names a temporary was once given (the process ids
// near this one's): the fit writes its files and none through the links.
TEST_F(Written, FitWritesNoTemporaryThroughAPlantedLink) {
  for (const char* name : {"OUTPUT", "START", "INPUT.best", "fit.sha256"})
    for (int pid = ::getpid() - 20; pid < ::getpid() + 20; ++pid)
      fs::create_symlink(outside(), in_dir(std::string(name) + ".tmp" + std::to_string(pid)));
  fit_directory(dir(), {3, 2, 7}, nullptr);
  EXPECT_EQ(read_file(outside()), "not to be written\n");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(in_dir("OUTPUT"))));
  EXPECT_EQ(testing::error_of([&] { load_fitted_directory(dir()); }), "");
  // The links had the names of temporaries, which the next run removes.
  for (const auto& e : fs::directory_iterator(dir())) EXPECT_FALSE(e.is_symlink()) << e.path();
}

// A link at a file of the directory that a command writes is refused before
// any work, the directory and the file it points at left as they were.
TEST_F(Written, ALinkAtADirectorysOwnFileIsRefused) {
  struct Case {
    const char* name;    // the link, in the directory
    bool dangling;       // pointing at a file that is not there
    std::function<void(const std::string&)> run;
  };
  const std::string tables = scratch_.path("elsewhere");
  fs::create_directory(tables);
  const Case cases[] = {
      {"OUTPUT", false, [](const std::string& d) { fit_directory(d, {2, 1, 1}, nullptr); }},
      {"fit.sha256", false, [](const std::string& d) { fit_directory(d, {2, 1, 1}, nullptr); }},
      {"bootstrap.partial.csv", true, [](const std::string& d) { bootstrap_directory(d, {2, 1, 1}, nullptr); }},
      {"bootstrap.csv", false, [](const std::string& d) { bootstrap_directory(d, {2, 1, 1}, nullptr); }},
      {"tables", false, [](const std::string& d) { export_directory(d, ExportForm::csv, ""); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string target = c.dangling ? scratch_.path("missing") : std::string(c.name) == "tables" ? tables : outside();
    const std::optional<std::string> own = read_file_if_present(in_dir(c.name));
    fs::remove(in_dir(c.name));
    fs::create_symlink(target, in_dir(c.name));
    const auto before = snapshot(scratch_.path());
    EXPECT_EQ(testing::error_of([&] { c.run(dir()); }),
              in_dir(c.name) + ": cannot be written: it is a symbolic link, which vornfit neither follows nor "
                               "replaces in a directory it writes; remove it");
    EXPECT_EQ(snapshot(scratch_.path()), before);
    fs::remove(in_dir(c.name));
    if (own) write_file(in_dir(c.name), *own);
  }
}

// An output the user names: a link is followed to its file, which is
// replaced; a FIFO (as /dev/null would be) is written in place.
TEST_F(Written, ANamedOutputIsFollowedAndAFifoWrittenInPlace) {
  const std::string link = scratch_.path("export.json");
  fs::create_symlink(outside(), link);
  export_directory(dir(), ExportForm::json, link);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(read_file(outside()).substr(0, 1), "{");

  const std::string fifo = scratch_.path("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ::fcntl(reader, F_SETPIPE_SZ, 1 << 20);
  EXPECT_EQ(plot_directory(dir(), fifo), "wrote " + fifo + "\n");
  char head[15] = {};
  EXPECT_EQ(::read(reader, head, sizeof head - 1), 14);
  ::close(reader);
  EXPECT_EQ(std::string(head), "<!DOCTYPE html");
  EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);

  ::testing::internal::CaptureStdout();
  EXPECT_EQ(plot_directory(dir(), "-"), "");
  EXPECT_EQ(::testing::internal::GetCapturedStdout().substr(0, 14), "<!DOCTYPE html");
  EXPECT_FALSE(fs::exists("-"));
}

// An output that would replace a file that the directory needs, or the
// command's own input, is refused before any work.
TEST_F(Written, AnOutputOverAFileTheDirectoryNeedsIsRefused) {
  const std::string csv = scratch_.path("ratings.csv");
  fs::copy_file(testing::fixture("carcinoma_dichotomised.csv"), csv);
  CompareOptions over_input, over_ratings;
  over_input.csv_path = in_dir("INPUT");
  over_ratings.csv_path = csv;
  struct Case {
    std::function<void()> run;
    std::string message;
  };
  const Case cases[] = {
      {[&] { export_directory(dir(), ExportForm::csv, dir()); },
       in_dir("cases.csv") + ": is the cases.csv of the vornfit directory " + dir() +
           ", which this output would replace; write it elsewhere"},
      {[&] { plot_directory(dir(), in_dir("DATA")); },
       in_dir("DATA") + ": is the DATA of the vornfit directory " + dir() + ", which this output would replace; write it elsewhere"},
      {[&] { export_directory(dir(), ExportForm::json, in_dir("fit.sha256")); },
       in_dir("fit.sha256") + ": is the fit.sha256 of the vornfit directory " + dir() +
           ", which this output would replace; write it elsewhere"},
      {[&] { compare(csv, over_input, nullptr); },
       in_dir("INPUT") + ": is the INPUT of the vornfit directory " + dir() + ", which this output would replace; write it elsewhere"},
      {[&] { compare(csv, over_ratings, nullptr); }, csv + ": is " + csv + ", which the command reads; write the output elsewhere"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const auto before = snapshot(scratch_.path());
    EXPECT_EQ(testing::error_of(c.run), c.message);
    EXPECT_EQ(snapshot(scratch_.path()), before);
  }
}

// Files of two fits mixed, as a fit stopped between two renames leaves
// them: every reader refuses them, and says how to recover.
TEST_F(Written, AMixedSetOfFilesIsRefused) {
  const std::string earlier = scratch_.path("earlier");
  fs::copy(dir(), earlier);
  fit_directory(dir(), {3, 2, 9, Method::stepit}, nullptr);
  int mixed_sets = 0;
  for (const char* name : {"OUTPUT", "START", "console", "estimate.json", "INPUT.best", "starts.csv"}) {
    SCOPED_TRACE(name);
    const std::string now = read_file(in_dir(name));
    if (now == read_file(path_in(earlier, name))) continue;  // the two fits agree on it
    ++mixed_sets;
    write_file(in_dir(name), read_file(path_in(earlier, name)));
    const std::string mixed = dir() + ": the files of the fit are not one set (" + name +
                              " not as fit.sha256 records them): a fit was stopped while it replaced them, or they "
                              "were changed; run vornfit fit " + dir() + " again";
    EXPECT_EQ(testing::error_of([&] { export_directory(dir(), ExportForm::json, scratch_.path("x.json")); }), mixed);
    EXPECT_EQ(testing::error_of([&] { plot_directory(dir(), scratch_.path("x.html")); }), mixed);
    EXPECT_EQ(testing::error_of([&] { bootstrap_directory(dir(), {2, 1, 1}, nullptr); }), mixed);
    write_file(in_dir(name), now);
  }
  EXPECT_GE(mixed_sets, 2) << "the two fits differ in their method and their times at least";
  EXPECT_FALSE(fs::exists(scratch_.path("x.json")));
  EXPECT_EQ(testing::error_of([&] { load_fitted_directory(dir()); }), "");
}

// A temporary that a killed run left is removed by the next run of the
// command that writes its file.
TEST_F(Written, StrayTemporariesAreRemovedAtTheNextRun) {
  write_file(in_dir("OUTPUT.tmpAbCdE12345"), "half a report");
  write_file(in_dir("START.tmp4242"), "half a start");
  write_file(in_dir("OUTPUT.tmp-not-ours"), "a file of the user's");
  fit_directory(dir(), {2, 1, 1}, nullptr);
  EXPECT_FALSE(fs::exists(in_dir("OUTPUT.tmpAbCdE12345")));
  EXPECT_FALSE(fs::exists(in_dir("START.tmp4242")));
  EXPECT_TRUE(fs::exists(in_dir("OUTPUT.tmp-not-ours")));
}

// A rename that fails (a directory took a file's name after the set was
// checked): the files before it are replaced, the message says so, and no
// temporary is left; when the first fails, none is replaced.
TEST(FileSet, AFailedRenameSaysWhatWasReplacedAndLeavesNoTemporary) {
  for (const char* failing : {"first", "second"}) {
    SCOPED_TRACE(failing);
    ScratchDir d;
    write_file(d.path("first"), "earlier first");
    write_file(d.path("second"), "earlier second");
    FileSet set(d.path(), {"first", "second"});
    set.add("first", "new first");
    set.add("second", "new second");
    fs::remove(d.path(failing));
    fs::create_directories(d.path(failing) + "/held");
    const std::string said = std::string(failing) == "first"
                                 ? "; no file of " + d.path() + " was replaced"
                                 : "; the files of " + d.path() + " before it were: run the command again";
    EXPECT_EQ(testing::error_of([&] { set.commit(); }),
              d.path(failing) + ": cannot be replaced: Is a directory" + said);
    EXPECT_EQ(snapshot(d.path()).size(), 3u) << "a temporary was left";
    if (std::string(failing) == "second") {
      EXPECT_EQ(read_file(d.path("first")), "new first");
    }
    if (std::string(failing) == "first") {
      EXPECT_EQ(read_file(d.path("second")), "earlier second");
    }
  }
}

// Commands refused for an input that is wrong change no file: every input
// is read and checked before the first result is replaced.
TEST_F(Written, ARefusedCommandChangesNoFile) {
  const std::string bad_header = scratch_.path("bad.csv");
  write_file(bad_header, "A,B\xff\n1,2\n2,1\n1,1\n");
  const std::string title_file = scratch_.path("line\nend.csv");
  fs::copy_file(testing::fixture("carcinoma_dichotomised.csv"), title_file);
  PrepareOptions forced = kPrepare, titled = kPrepare, plain = kPrepare;
  forced.force = titled.force = plain.force = true;
  titled.title = "a title\nthat injects a line";
  plain.ratings = {};
  struct Case {
    const char* what;
    std::function<void()> damage;  // of the directory, before the command
    std::function<void()> run;
    std::string message;
  };
  const Case cases[] = {
      {"damaged labels", [&] { write_file(in_dir("labels.json"), "{\"raters\": ["); },
       [&] { fit_directory(dir(), {2, 1, 1}, nullptr); },
       in_dir("labels.json") + ": not JSON (at byte 13); run vornfit prepare again, or remove the file"},
      {"header not UTF-8", [] {}, [&] { prepare(bad_header, dir(), plain); },
       bad_header + ": column B\\xff: the column name is not UTF-8 text, which labels.json must hold"},
      {"title with a line end", [] {}, [&] { prepare(testing::fixture("carcinoma_dichotomised.csv"), dir(), titled); },
       "--title: a title cannot hold a line end, which would shift every line of INPUT after it"},
      {"file name with a line end", [] {}, [&] { prepare(title_file, dir(), forced); },
       scratch_.path("line\\nend.csv") + ": a file name with a line end cannot be the title of INPUT; give --title"},
      {"prepare stopped halfway", [&] { write_file(in_dir("prepare.partial"), ""); },
       [&] { fit_directory(dir(), {2, 1, 1}, nullptr); },
       dir() + ": vornfit prepare was stopped while it replaced the files there (prepare.partial is left); run vornfit "
               "prepare again"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.damage();
    const auto before = snapshot(scratch_.path());
    EXPECT_EQ(testing::error_of(c.run), c.message);
    EXPECT_EQ(snapshot(scratch_.path()), before);
  }
  EXPECT_EQ(testing::error_of([&] { export_directory(dir(), ExportForm::json, scratch_.path("x.json")); }),
            dir() + ": vornfit prepare was stopped while it replaced the files there (prepare.partial is left); run "
                    "vornfit prepare again");
}

// A write that fails as on a full disk (a file size limit, in a child
// process) keeps the system's reason and replaces no file of the fit.
TEST_F(Written, AFailedWriteKeepsTheSystemsReasonAndReplacesNothing) {
  const auto before = snapshot(dir());
  int errors[2];
  ASSERT_EQ(::pipe(errors), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{2000, 2000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const std::string message = testing::error_of([&] { fit_directory(dir(), {3, 1, 5}, nullptr); });
    if (::write(errors[1], message.data(), message.size()) < 0) ::_exit(4);
    ::_exit(0);
  }
  ::close(errors[1]);
  std::string message;
  char buf[512];
  for (ssize_t n; (n = ::read(errors[0], buf, sizeof buf)) > 0;) message.append(buf, static_cast<size_t>(n));
  ::close(errors[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_EQ(message, in_dir("OUTPUT") + ": cannot be written: File too large");
  EXPECT_EQ(snapshot(dir()), before);
}

}  // namespace
}  // namespace vornfit

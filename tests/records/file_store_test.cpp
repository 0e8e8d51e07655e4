// The stores behind a run's files: files on disk are replaced whole or not at
// all, and staged files reach the store beneath only when committed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "records/file_store.h"
#include "records/run_error.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

class DiskFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/vorn-files-XXXXXX";
    dir_ = ::mkdtemp(name);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const char* name) const { return (dir_ / name).string(); }
  std::string contents(const char* name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  void put(const char* name, const std::string& bytes) const { std::ofstream(dir_ / name, std::ios::binary) << bytes; }
  std::set<std::string> names() const {
    std::set<std::string> n;
    for (const auto& e : fs::directory_iterator(dir_)) n.insert(e.path().filename().string());
    return n;
  }

  fs::path dir_;
  DiskFiles files_;
};

TEST_F(DiskFilesTest, SaveReplacesTheWholeFileAndLeavesNoTemporary) {
  put("OUTPUT", "a longer earlier report\r\nof two lines\r\n");
  files_.save(path("OUTPUT"), 2, "new\r\n");
  EXPECT_EQ(contents("OUTPUT"), "new\r\n");
  EXPECT_EQ(names(), std::set<std::string>{"OUTPUT"});
}

// START could be written, OUTPUT could not: neither is replaced.
TEST_F(DiskFilesTest, OneFileThatCannotBeWrittenReplacesNone) {
  put("START", "earlier start\r\n");
  fs::create_directory(dir_ / "OUTPUT");  // a directory where the report should go
  const SavedFile saved[] = {{path("START"), 3, "new start\r\n"}, {path("OUTPUT") + "/x/OUTPUT", 2, "new\r\n"}};
  try {
    files_.save_together(saved);
    ADD_FAILURE() << "the write succeeded";
  } catch (const RunError& e) {
    EXPECT_EQ(e.file(), saved[1].name);
    EXPECT_EQ(e.channel(), 2);
    const std::string what = e.what();
    EXPECT_NE(what.find("No such file or directory; the earlier " + saved[1].name + " is left as it was"),
              std::string::npos)
        << what;
  }
  EXPECT_EQ(contents("START"), "earlier start\r\n");
  EXPECT_EQ(names(), (std::set<std::string>{"OUTPUT", "START"}));
}

TEST_F(DiskFilesTest, RenameOntoADirectoryFailsAndRemovesTheTemporary) {
  fs::create_directory(dir_ / "OUTPUT");
  EXPECT_THROW(files_.save(path("OUTPUT"), 2, "new\r\n"), RunError);
  EXPECT_EQ(names(), std::set<std::string>{"OUTPUT"});
}

TEST_F(DiskFilesTest, OpeningAMissingFileCreatesItEmpty) {
  EXPECT_EQ(files_.open_read(path("START"), 3), "");
  EXPECT_EQ(names(), std::set<std::string>{"START"});
}

TEST_F(DiskFilesTest, ADirectoryCannotBeRead) {
  fs::create_directory(dir_ / "DATA");
  try {
    files_.open_read(path("DATA"), 1);
    ADD_FAILURE() << "a directory was read";
  } catch (const RunError& e) {
    EXPECT_EQ(std::string(e.what()), path("DATA") + " (channel 1): cannot open the file: Is a directory");
  }
}

// Links planted at the names a temporary could be given (the process ids
// near this one's, as the temporaries were once named) are never followed:
// the file outside keeps its bytes and the report is a regular file.
TEST_F(DiskFilesTest, LinksPlantedAtTemporaryNamesAreNotFollowed) {
  put("outside", "not to be written\n");
  for (int pid = ::getpid() - 50; pid < ::getpid() + 50; ++pid)
    fs::create_symlink(dir_ / "outside", dir_ / ("OUTPUT.tmp" + std::to_string(pid)));
  files_.save(path("OUTPUT"), 2, "new\r\n");
  EXPECT_EQ(contents("outside"), "not to be written\n");
  EXPECT_EQ(contents("OUTPUT"), "new\r\n");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir_ / "OUTPUT")));
  EXPECT_EQ(names().size(), 102u) << "a temporary file was left";
}

// A link at a file's own name is neither followed nor replaced, and the
// other files of the set are left as they were.
TEST_F(DiskFilesTest, ALinkAtTheFileIsRefusedBeforeAnyFileIsWritten) {
  put("START", "earlier start\r\n");
  put("outside", "not to be written\n");
  fs::create_symlink(dir_ / "outside", dir_ / "OUTPUT");
  const SavedFile saved[] = {{path("START"), 3, "new start\r\n"}, {path("OUTPUT"), 2, "new\r\n"}};
  try {
    files_.save_together(saved);
    ADD_FAILURE() << "the write succeeded";
  } catch (const RunError& e) {
    EXPECT_EQ(std::string(e.what()), path("OUTPUT") + " (channel 2): cannot replace the file: it is a symbolic link; the earlier " +
                                         path("OUTPUT") + " is left as it was");
  }
  EXPECT_EQ(contents("START"), "earlier start\r\n");
  EXPECT_EQ(contents("outside"), "not to be written\n");
  EXPECT_TRUE(fs::is_symlink(dir_ / "OUTPUT"));
  EXPECT_EQ(names(), (std::set<std::string>{"OUTPUT", "START", "outside"}));
}

// A FIFO (as a device would be) is written in place, not replaced by a file.
TEST_F(DiskFilesTest, AFifoIsWrittenInPlace) {
  ASSERT_EQ(::mkfifo(path("OUTPUT").c_str(), 0600), 0);
  const int reader = ::open(path("OUTPUT").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  files_.save(path("OUTPUT"), 2, "new\r\n");
  char got[16] = {};
  EXPECT_EQ(::read(reader, got, sizeof got), 5);
  ::close(reader);
  EXPECT_EQ(std::string(got), "new\r\n");
  EXPECT_EQ(fs::status(dir_ / "OUTPUT").type(), fs::file_type::fifo);
  EXPECT_EQ(names(), std::set<std::string>{"OUTPUT"});
}

// A store that records the order of the files it is handed.
struct Recorder : MemoryFiles {
  std::string order;
  void save_together(std::span<const SavedFile> saved) override {
    for (const SavedFile& f : saved) order += f.name + " ";
    MemoryFiles::save_together(saved);
  }
};

TEST(StagedFiles, ReachTheStoreOnlyWhenCommittedInTheOrderFirstSaved) {
  Recorder beneath;
  beneath.files["START"] = "earlier";
  StagedFiles staged(beneath);
  staged.save("START", 3, "first");
  staged.save("OUTPUT", 2, "report");
  staged.save("START", 3, "second");
  EXPECT_EQ(beneath.order, "");
  EXPECT_EQ(beneath.files["START"], "earlier");
  EXPECT_EQ(staged.open_read("START", 3), "second");
  staged.commit();
  EXPECT_EQ(beneath.order, "START OUTPUT ");
  EXPECT_EQ(beneath.files["START"], "second");
  EXPECT_EQ(beneath.files["OUTPUT"], "report");
}

}  // namespace
}  // namespace vorn

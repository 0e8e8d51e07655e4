// The stores behind a run's files: files on disk are replaced whole or not at
// all, and staged files reach the store beneath only when committed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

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

#include "inference/bootstrap_journal.h"

#include <csignal>
#include <filesystem>

#include <signal.h>

#include <gtest/gtest.h>

#include "base/files.h"
#include "store/directory_files.h"
#include "test_files.h"

namespace vornfit {
namespace {

using testing::ScratchDir;

const std::string kIdentity = "# seed: 1\n# replicates: 4\n";
const std::vector<std::string> kNames{"alpha"};
const std::string kHeader = "replicate,LL,G2,X2,flags,alpha\n";

// Rows go in as their replicates end, in any order; a resumed journal keeps
// its whole lines, drops the one a kill cut short and goes on after them.
TEST(BootstrapJournal, ResumingKeepsTheWholeRowsAndDropsTheLineAKillCutShort) {
  ScratchDir d;
  {
    BootstrapJournal j(d.path(), 4, kIdentity, kNames, false);
    EXPECT_FALSE(std::filesystem::exists(d.path(kBootstrapJournal)));  // until a replicate ends
    j.append({3, -1.5, 2, 3, {}, {0.25}});
    j.append({1, -2, INFINITY, 5, {"degenerate", "empty-class"}, {1}});
  }
  const std::string two = kIdentity + kHeader + "3,-1.5,2,3,,0.25\n1,-2,inf,5,degenerate;empty-class,1\n";
  EXPECT_EQ(read_file(d.path(kBootstrapJournal)), two);
  write_file(d.path(kBootstrapJournal), two + "4,-1,2");

  BootstrapJournal resumed(d.path(), 4, kIdentity, kNames, true);
  ASSERT_EQ(resumed.finished().size(), 2u);
  EXPECT_EQ(resumed.finished()[0].replicate, 3);
  EXPECT_EQ(resumed.finished()[1].G2, INFINITY);
  EXPECT_EQ(resumed.finished()[1].flags, (std::vector<std::string>{"degenerate", "empty-class"}));
  resumed.append({4, -1, 2, 2, {}, {0.5}});
  EXPECT_EQ(read_file(d.path(kBootstrapJournal)), two + "4,-1,2,2,,0.5\n");
  resumed.remove();
  EXPECT_FALSE(std::filesystem::exists(d.path(kBootstrapJournal)));
}

TEST(BootstrapJournal, AnEarlierJournalIsTakenOnlyByTheSameBootstrapResumed) {
  struct Case {
    const char* what;
    std::string identity;
    bool resume;
    std::string rows;
    std::string error;  // after the journal's path
  };
  const std::vector<Case> cases{
      {"a new bootstrap", kIdentity, false, "1,-2,4,5,,1\n",
       ": holds the replicates of an unfinished bootstrap; --resume goes on from them, or remove the file to start "
       "afresh"},
      {"another seed", "# seed: 2\n# replicates: 4\n", true, "1,-2,4,5,,1\n",
       ": the unfinished bootstrap there is another one (its seed: 1, this one's seed: 2); give its options to "
       "resume it, or remove the file to start this one"},
      {"a replicate twice", kIdentity, true, "1,-2,4,5,,1\n1,-2,4,5,,1\n",
       ": replicate 1 is not one of 1 to 4 or is there twice; remove the file to start afresh"},
      {"a replicate beyond B", kIdentity, true, "5,-2,4,5,,1\n",
       ": replicate 5 is not one of 1 to 4 or is there twice; remove the file to start afresh"},
      {"a row that is not a number", kIdentity, true, "1,-2,x,5,,1\n", ":4: column G2: not a number"},
  };
  for (const Case& c : cases) {
    ScratchDir d;
    write_file(d.path(kBootstrapJournal), kIdentity + kHeader + c.rows);
    EXPECT_EQ(testing::error_of([&] { BootstrapJournal(d.path(), 4, c.identity, kNames, c.resume); }),
              d.path(kBootstrapJournal) + c.error)
        << c.what;
  }
  ScratchDir none;
  EXPECT_TRUE(BootstrapJournal(none.path(), 4, kIdentity, kNames, true).finished().empty());
}

void (*disposition(int signal))(int) {
  struct sigaction now {};
  ::sigaction(signal, nullptr, &now);
  return now.sa_handler;
}

// Under nohup SIGHUP comes ignored: an open journal must not make it end
// the bootstrap. A signal that was not ignored gets the handler that says
// what the journal keeps, and its own disposition back at the close.
TEST(BootstrapJournal, ASignalThatCameIgnoredStaysIgnored) {
  ScratchDir d;
  std::signal(SIGHUP, SIG_IGN);
  {
    BootstrapJournal j(d.path(), 4, kIdentity, kNames, false);
    j.append({1, -2, 4, 5, {}, {1}});
    EXPECT_EQ(disposition(SIGHUP), SIG_IGN);
    EXPECT_NE(disposition(SIGTERM), SIG_DFL);
    std::raise(SIGHUP);  // ends the test binary if it was not ignored
  }
  EXPECT_EQ(disposition(SIGHUP), SIG_IGN);
  EXPECT_EQ(disposition(SIGTERM), SIG_DFL);
  std::signal(SIGHUP, SIG_DFL);
}

}  // namespace
}  // namespace vornfit

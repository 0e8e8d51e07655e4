// A file of another design copied into a prepared directory: fit and
// export refuse it, naming the file, before they fit or write anything.
#include "store/directory_design.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "commands/export_command.h"
#include "commands/fit_command.h"
#include "commands/prepare.h"
#include "test_files.h"

namespace vornfit {
namespace {

using testing::ScratchDir;

// Three raters, or four; with a missing rating the data go to patterns.csv.
std::string ratings(bool four, bool missing) {
  std::string s = four ? "a,b,c,d\n" : "a,b,c\n";
  const char* rows[] = {"1,2,1,1", "2,1,2,2", "1,1,1,2", "2,2,2,1", "1,2,1,2", "2,2,2,2", "1,1,2,1"};
  for (const char* r : rows) s += std::string(r).substr(0, four ? 7 : 5) + "\n";
  if (missing) s += four ? "1,,2,1\n" : "1,,2\n";
  return s;
}

void prepare_into(const ScratchDir& scratch, const std::string& dir, bool four, bool missing, bool trait = false) {
  const std::string csv = scratch.path(dir + ".csv");
  write_file(csv, ratings(four, missing));
  prepare(csv, scratch.path(dir), {{}, {trait ? 0 : 2, ThresholdModel::per_rater, false, false, trait}, ""});
}

TEST(DirectoryDesign, AFileOfAnotherDesignIsRefusedBeforeTheFit) {
  const struct {
    bool missing;
    const char* file;  // copied from the directory of four raters
    const char* problem;
  } cases[] = {
      {false, "DATA", ": 16 frequencies, but the full table of INPUT's 3 raters and 2 categories has 8"},
      {true, "patterns.csv", ":1: 4 raters, but INPUT has 3 raters"},
      {false, "cases.csv", ":1: 4 raters, but INPUT has 3 raters"},
      {true, "cases.csv", ":1: 4 raters, but INPUT has 3 raters"},
      {false, "labels.json", ": 4 raters and 2 levels, but INPUT has 3 raters and 2 categories"},
  };
  for (const auto& c : cases) {
    ScratchDir scratch;
    prepare_into(scratch, "three", false, c.missing);
    prepare_into(scratch, "four", true, c.missing);
    std::filesystem::copy_file(scratch.path("four/" + std::string(c.file)), scratch.path("three/" + std::string(c.file)),
                               std::filesystem::copy_options::overwrite_existing);
    const std::string dir = scratch.path("three");
    EXPECT_EQ(testing::error_of([&] { fit_directory(dir, {2, 1, 1}, nullptr); }),
              path_in(dir, c.file) + c.problem + "; run vornfit prepare -o " + dir + " again, or put back this file")
        << c.file;
    EXPECT_FALSE(std::filesystem::exists(path_in(dir, "INPUT.best"))) << c.file;
  }
}

TEST(DirectoryDesign, APatternListOfOtherRatersIsRefused) {
  ScratchDir scratch;
  prepare_into(scratch, "three", false, false);
  const std::string dir = scratch.path("three");
  ControlFile c = read_control("INPUT", read_file(path_in(dir, "INPUT")));
  c.KDATA = 1;  // a pattern list, here of two patterns of four raters
  write_file(path_in(dir, "INPUT"), control_text(c));
  write_file(path_in(dir, "DATA"), "2\n1 1 2 1 3\n2 2 1 2 4\n");
  EXPECT_EQ(testing::error_of([&] { fit_directory(dir, {2, 1, 1}, nullptr); }),
            path_in(dir, "DATA") + ": 11 numbers, but a list of 2 patterns of INPUT's 3 raters has 9; run vornfit "
                                   "prepare -o " + dir + " again, or put back this file");
}

TEST(DirectoryDesign, ExportRefusesLabelsOfAnotherDesignAfterTheFit) {
  ScratchDir scratch;
  prepare_into(scratch, "three", false, false);
  prepare_into(scratch, "four", true, false);
  const std::string dir = scratch.path("three");
  fit_directory(dir, {2, 1, 1}, nullptr);
  std::filesystem::copy_file(scratch.path("four/labels.json"), path_in(dir, "labels.json"),
                             std::filesystem::copy_options::overwrite_existing);
  EXPECT_EQ(testing::error_of([&] { export_directory(dir, ExportForm::json, scratch.path("out.json")); }),
            path_in(dir, "labels.json") + ": 4 raters and 2 levels, but INPUT has 3 raters and 2 categories; run "
                                          "vornfit prepare -o " + dir + " again, or put back this file");
}

// A directory of the latent trait and one of classes, of the same raters:
// each one's files copied into the other are refused, naming the file.
TEST(DirectoryDesign, TraitAndClassFilesAreNotMixed) {
  const std::string again = "; run vornfit prepare -o DIR again, or put back this file";
  const struct {
    bool to_trait;           // copied from the class directory into the trait one, else the reverse
    const char* file;
    bool fitted;             // copied once both are fitted, and then exported
    std::string problem;     // DIR for the directory
  } cases[] = {
      {true, "INPUT", false, "DIR/labels.json: the latent trait model, but INPUT has 2 classes" + again},
      {true, "DATA", false, "DIR/labels.json: the latent trait model, whose data are patterns.csv, but DIR has DATA" + again},
      {false, "labels.json", false, "DIR/labels.json: the latent trait model, but INPUT has 2 classes" + again},
      {true, "labels.json", true,
       "DIR/estimate.json: the estimate of the latent trait model, but labels.json has classes; run vornfit fit DIR "
       "again"},
  };
  for (const auto& c : cases) {
    ScratchDir scratch;
    prepare_into(scratch, "trait", false, false, true);
    prepare_into(scratch, "classes", false, false);
    if (c.fitted) {
      fit_directory(scratch.path("trait"), {2, 1, 1}, nullptr);
      fit_directory(scratch.path("classes"), {2, 1, 1}, nullptr);
    }
    const std::string from = scratch.path(c.to_trait ? "classes" : "trait"), dir = scratch.path(c.to_trait ? "trait" : "classes");
    std::filesystem::copy_file(path_in(from, c.file), path_in(dir, c.file), std::filesystem::copy_options::overwrite_existing);
    std::string problem = c.problem;
    for (size_t at; (at = problem.find("DIR")) != std::string::npos;) problem.replace(at, 3, dir);
    EXPECT_EQ(testing::error_of([&] {
                if (c.fitted) export_directory(dir, ExportForm::json, scratch.path("out.json"));
                else fit_directory(dir, {2, 1, 1}, nullptr);
              }),
              problem)
        << c.file;
  }
}

// The last guard, for callers that bring their own cases: the gradient fit
// would read past every pattern.
TEST(DirectoryDesign, CasesOfOtherRatersAreNotTakenUnderAControlFile) {
  ScratchDir scratch;
  prepare_into(scratch, "three", false, false);
  const ControlFile c = read_control("INPUT", read_file(scratch.path("three/INPUT")));
  RatingModel four;
  four.NITEM = 4;
  four.NCAT = 2;
  four.patterns = {{1, 2, 1, 1}};
  four.freq = {1};
  EXPECT_EQ(testing::error_of([&] { model_of(c, four); }),
            "the data have 4 raters and 2 categories, the control file 3 and 2");
}

}  // namespace
}  // namespace vornfit

/*
 * Runs the preparation of a fit from a ratings table to its control and data files, and checks
 * what it refuses. Accepted input is compared byte for byte with stored reference runs. Refusals
 * are compared by their full message, either from prepared_control on tables built in memory or
 * from prepare on a small CSV file.
 */
#include "commands/prepare.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "test_files.h"

namespace vornfit {
namespace {

using testing::ScratchDir;

const std::vector<std::string> kPathologists{"A", "B", "C", "D", "E", "F", "G"};

// The reference runs were prepared by the rules prepare follows: prepare
// writes their control and data files byte for byte.
TEST(Prepare, WritesTheControlAndDataFilesOfTheReferenceRuns) {
  const struct {
    const char* reference;
    std::string csv;
    std::vector<std::string> levels;
    Model model;
  } cases[] = {
      {"carc3_kt0", testing::carcinoma_csv(), {}, {3, ThresholdModel::per_rater, false, false}},
      {"carc2_kt2_logit", testing::carcinoma_csv(), {}, {2, ThresholdModel::identical, false, true}},
      {"carc2cat_full", testing::fixture("carcinoma_dichotomised.csv"), {"neg", "pos"}, {2, ThresholdModel::per_rater, false, false}},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    const std::string ref = testing::reference_case(c.reference);
    // The title is the reference's own first line, up to its carriage return, so that the byte
    // comparison can hold for the whole file.
    const std::string title = read_file(path_in(ref, "INPUT")).substr(0, read_file(path_in(ref, "INPUT")).find('\r'));
    prepare(c.csv, dir.path(), {{kPathologists, c.levels}, c.model, title});
    EXPECT_EQ(read_file(dir.path("INPUT")), read_file(path_in(ref, "INPUT"))) << c.reference;
    EXPECT_EQ(read_file(dir.path("DATA")), read_file(path_in(ref, "DATA"))) << c.reference;
  }
}

TEST(Prepare, RefusesModelsBeyondVornfitsLimits) {
  // One pattern is enough, as the limits depend on raters, categories and classes. With 12 raters
  // and 5 categories, 6 classes need 2 * 6 + 12 + 12 * 4 = 72 parameters.
  const PatternTable twelve{12, 5, {std::vector<int>(12, 1)}, {1}};
  const PatternTable wide{834, 7, {std::vector<int>(834, 1)}, {1}};
  const struct {
    const PatternTable& t;
    Model model;
    const char* error;
  } cases[] = {
      {twelve, {0, ThresholdModel::per_rater, false, false}, "--classes: 0 classes; vornfit fits 1 to 50"},
      {twelve, {51, ThresholdModel::identical, false, false}, "--classes: 51 classes; vornfit fits 1 to 50"},
      {twelve, {6, ThresholdModel::per_rater, false, false}, ""},  // 72 parameters, beyond the engine's 70
      {wide, {2, ThresholdModel::per_rater, false, false},  // 4 + 834 + 834 * 6
       "r.csv: the per-rater model with 2 classes, 834 raters and 7 categories has 5842 parameters, more than "
       "vornfit's 5000"},
  };
  // An empty expected error means that the model must be accepted.
  for (const auto& c : cases)
    EXPECT_EQ(testing::error_of([&] { prepared_control(c.model, c.t, 1, "r.csv", ""); }), c.error) << c.model.classes;
}

// The trait has no classes for covariates to enter; the refused prepare
// writes nothing.
TEST(Prepare, RefusesCovariatesOfTheTrait) {
  ScratchDir dir;
  const std::string csv = dir.path("r.csv");
  write_file(csv, "a,b,age\n1,2,30\n2,2,41\n1,1,52\n");
  // Here 0 classes goes with the last switch set, which selects the latent trait; without it, 0 is
  // refused as a class count in the test above.
  PrepareOptions o{{{"a", "b"}}, {0, ThresholdModel::per_rater, false, false, true}, ""};
  o.ratings.covariates = {"age"};
  EXPECT_EQ(testing::error_of([&] { prepare(csv, dir.path("out"), o); }),
            "--covariates: the latent trait model has no classes for covariates to enter");
  // The output directory must not even be created, so the refusal has to come before any writing.
  EXPECT_FALSE(std::filesystem::exists(dir.path("out")));
}

}  // namespace
}  // namespace vornfit

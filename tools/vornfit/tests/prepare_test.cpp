#include "prepare.h"

#include <gtest/gtest.h>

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
    const std::string title = read_file(path_in(ref, "INPUT")).substr(0, read_file(path_in(ref, "INPUT")).find('\r'));
    prepare(c.csv, dir.path(), {{kPathologists, c.levels}, c.model, title});
    EXPECT_EQ(read_file(dir.path("INPUT")), read_file(path_in(ref, "INPUT"))) << c.reference;
    EXPECT_EQ(read_file(dir.path("DATA")), read_file(path_in(ref, "DATA"))) << c.reference;
  }
}

TEST(Prepare, RefusesModelsBeyondTheProgramsLimits) {
  const PatternTable t{12, 5, {{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}}, {1}};
  const struct {
    Model model;
    const char* error;
  } cases[] = {
      {{0, ThresholdModel::per_rater, false, false}, "--classes: 0 classes; the program fits 1 to 9"},
      {{10, ThresholdModel::identical, false, false}, "--classes: 10 classes; the program fits 1 to 9"},
      {{5, ThresholdModel::per_rater, false, false}, ""},  // 70 parameters
      {{6, ThresholdModel::per_rater, false, false},
       "r.csv: the per-rater model with 6 classes, 12 raters and 5 categories has 72 parameters, more than the program's 70"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(testing::error_of([&] { prepared_control(c.model, t, 1, "r.csv", ""); }), c.error) << c.model.classes;
}

}  // namespace
}  // namespace vornfit

#include "compare.h"

#include <sstream>

#include <gtest/gtest.h>

#include "fit_command.h"
#include "prepare.h"
#include "test_files.h"

namespace vornfit {
namespace {

using testing::ScratchDir;

TEST(Compare, TheGridCrossesEveryChoice) {
  const std::vector<Model> grid = parse_grid("1-2,4", "all", "equal", "normal,logistic");
  ASSERT_EQ(grid.size(), 3u * 3u * 2u);
  EXPECT_EQ(grid.front().classes, 1);
  EXPECT_EQ(grid[2].classes, 4);
  EXPECT_EQ(grid[3].thresholds, ThresholdModel::bias);
  EXPECT_TRUE(grid.back().logistic);
  EXPECT_TRUE(grid.back().equal_error);

  EXPECT_EQ(testing::error_of([] { parse_grid("0-3", "all", "all", "all"); }), "--classes: 0-3 is not within 1 to 9");
  EXPECT_EQ(testing::error_of([] { parse_grid("2-x", "all", "all", "all"); }), "--classes: x is not a number of classes");
  EXPECT_EQ(testing::error_of([] { parse_grid("2", "flat", "all", "all"); }), "--thresholds: flat is not one of the choices (or all)");
  EXPECT_EQ(testing::error_of([] { parse_grid("2", "all", "all", "probit"); }), "--ogives: probit is not one of the choices (or all)");
}

// Every row is the fit that prepare and fit give for the same model and
// seed, and the rows rank by BIC, proper fits before flagged ones.
TEST(Compare, RanksTheModelsAsTheirOwnFitsScoreThem) {
  ScratchDir dir;
  CompareOptions o;
  o.ratings = {{"A", "B", "C", "D", "E", "F", "G"}, {"neg", "pos"}};
  o.grid = parse_grid("1-2", "per-rater,identical", "free", "normal");
  o.fit = {2, 2, 5};
  o.csv_path = dir.path("compare.csv");
  const std::string csv = testing::fixture("carcinoma_dichotomised.csv");
  const std::string table = compare(csv, o, nullptr);

  const std::string written = read_file(o.csv_path);
  std::vector<std::string> lines;
  for (size_t pos = 0, end; (end = written.find('\n', pos)) != std::string::npos; pos = end + 1)
    lines.push_back(written.substr(pos, end - pos));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0],
            "model,thresholds,equal_error,ogive,classes,LL,parameters,DF,G2,X2,AIC,BIC,aBIC,CAIC,flags,converged,"
            "best_start");

  double last_bic = -1e300;
  bool flagged_seen = false;
  for (size_t k = 1; k < lines.size(); ++k) {
    std::vector<std::string> f;
    std::stringstream in(lines[k]);
    for (std::string cell; std::getline(in, cell, ',');) f.push_back(cell);
    ASSERT_EQ(f.size(), 17u) << lines[k];
    const bool flagged = !f[14].empty();
    EXPECT_FALSE(flagged_seen && !flagged) << "a proper fit ranked after a flagged one: " << lines[k];
    if (flagged != flagged_seen) last_bic = -1e300;
    flagged_seen = flagged;
    const double bic = std::stod(f[11]);
    EXPECT_GE(bic, last_bic);
    last_bic = bic;

    ScratchDir model_dir;
    prepare(csv, model_dir.path(), {o.ratings, {std::stoi(f[4]), *parse_threshold_model(f[1]), false, false}, ""});
    fit_directory(model_dir.path(), o.fit, nullptr);
    const std::string starts = read_file(model_dir.path("starts.csv"));
    EXPECT_NE(starts.find("\n" + f[16] + "," + f[5] + ","), std::string::npos) << lines[k];
    EXPECT_NE(table.find(f[0]), std::string::npos);
  }
}

TEST(Compare, ModelsBeyondTheLimitsAreLeftOutAndSaidSo) {
  // 12 raters with 5 categories: 6 classes with thresholds per rater need 72
  // parameters, 1 class with identical thresholds 8.
  ScratchDir dir;
  std::string csv = "R1,R2,R3,R4,R5,R6,R7,R8,R9,R10,R11,R12\n";
  for (int k = 0; k < 10; ++k) {
    for (int i = 0; i < 12; ++i) csv += std::to_string(1 + (k + i / 3) % 5) + (i < 11 ? "," : "\n");
  }
  write_file(dir.path("wide.csv"), csv);
  CompareOptions o;
  o.grid = {{6, ThresholdModel::per_rater, false, false}, {1, ThresholdModel::identical, false, false}};
  o.fit = {1, 1, 1};
  o.csv_path = dir.path("compare.csv");
  const std::string table = compare(dir.path("wide.csv"), o, nullptr);
  EXPECT_NE(table.find("left out: " + dir.path("wide.csv") +
                       ": the per-rater model with 6 classes, 12 raters and 5 categories has 72 parameters, more "
                       "than the program's 70\n"),
            std::string::npos)
      << table;
  EXPECT_NE(table.find("\nidentical "), std::string::npos) << table;
}

}  // namespace
}  // namespace vornfit

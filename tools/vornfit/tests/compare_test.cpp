#include "commands/compare.h"

#include <algorithm>
#include <map>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "commands/fit_command.h"
#include "commands/prepare.h"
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

  EXPECT_EQ(testing::error_of([] { parse_grid("0-3", "all", "all", "all"); }), "--classes: 0-3 is not within 1 to 50");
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
            "model,thresholds,equal_error,ogive,classes,LL,parameters,DF,G2,X2,AIC,BIC,aBIC,CAIC,BLRT_p,flags,converged,"
            "best_start,BLRT_failure,BLRT_replicates");

  double last_bic = -1e300;
  bool flagged_seen = false;
  for (size_t k = 1; k < lines.size(); ++k) {
    std::vector<std::string> f;
    std::stringstream in(lines[k]);
    for (std::string cell; std::getline(in, cell, ',');) f.push_back(cell);
    ASSERT_EQ(f.size(), 19u) << lines[k];
    // A boundary estimate is flagged but ranks with the proper ones.
    bool flagged = false;
    std::stringstream flags(f[15]);
    for (std::string flag; std::getline(flags, flag, ';');) flagged = flagged || flag != kBoundary;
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
    EXPECT_NE(starts.find("\n" + f[17] + "," + f[5] + ","), std::string::npos) << lines[k];
    EXPECT_NE(table.find(f[0]), std::string::npos);
  }
}

// With 2 categories the simple bias model is the model of thresholds per
// rater, and with one class the measurement errors and the ogive make no
// difference: each is fitted and shown once, and the table says so.
TEST(Compare, ModelsThatAreTheSameForTheDataAreShownOnce) {
  ScratchDir dir;
  CompareOptions o;
  o.ratings = {{"A", "B", "C", "D", "E", "F", "G"}, {"neg", "pos"}};
  o.grid = parse_grid("1-2", "per-rater,bias", "all", "normal");
  o.fit = {1, 2, 5};
  o.csv_path = dir.path("compare.csv");
  const std::string table = compare(testing::fixture("carcinoma_dichotomised.csv"), o, nullptr);
  for (const char* note : {"same model: bias with 1 class is per-rater with 1 class for these data, shown once\n",
                           "same model: bias with 2 classes is per-rater with 2 classes for these data, shown once\n",
                           "same model: per-rater+equal-error with 1 class is per-rater with 1 class for these data, "
                           "shown once\n",
                           "same model: bias+equal-error with 2 classes is per-rater+equal-error with 2 classes for "
                           "these data, shown once\n"})
    EXPECT_NE(table.find(note), std::string::npos) << note << table;
  const std::string written = read_file(o.csv_path);
  EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 1 + 3) << written;
}

// A degenerate fit's X2 of 75 digits, and a BLRT p at its floor beside one
// above it: each figure keeps its column, the header's.
TEST(Compare, EveryFigureOfTheTableKeepsItsColumn) {
  std::vector<ComparedModel> rows(2);
  rows[0].model = {2, ThresholdModel::per_rater, false, false};
  rows[0].fit.check.lik = {-250.5, 30.25, 1e75};
  rows[0].fit.ic = {11, 20, 523.0, 551.75, 517.0, 562.75};
  rows[0].blrt_p = 1.0 / 50;
  rows[0].blrt_replicates = 49;
  rows[1].model = {3, ThresholdModel::per_rater, false, false};
  rows[1].fit.check.lik = {-123456789.5, 12.0, 20.5};
  rows[1].fit.ic = {13, 18, 527.0, 560.5, 520.0, 573.5};
  rows[1].blrt_p = 3.0 / 50;
  rows[1].blrt_replicates = 49;
  EXPECT_EQ(comparison_table(rows),
            "model                            classes           LL parameters         DF           G2           X2 "
            "         AIC          BIC         aBIC         CAIC     BLRT p  flags\n"
            "per-rater                              2      -250.50         11         20        30.25 1.000000e+75 "
            "      523.00       551.75       517.00       562.75    <= 0.02  \n"
            "per-rater                              3 -1.23457e+08         13         18        12.00        20.50 "
            "      527.00       560.50       520.00       573.50      0.060  \n");
}

// Data drawn from 2 latent classes: the bootstrap likelihood-ratio test
// rejects 1 class against 2 and keeps 2 against 3; the lowest BIC is not at
// the grid's edge, so no warning.
TEST(Compare, TheBootstrapLikelihoodRatioTestFindsTheClassesOfSimulatedData) {
  ScratchDir dir;
  const std::vector<double> prob{0.4, 0.6};
  const std::vector<std::vector<double>> positive{{0.15, 0.2, 0.25, 0.1, 0.2}, {0.85, 0.75, 0.8, 0.9, 0.7}};
  std::mt19937_64 gen(11);
  std::uniform_real_distribution<double> u(0, 1);
  std::string csv = "A,B,C,D,E\n";
  for (int n = 0; n < 500; ++n) {
    const size_t c = u(gen) < prob[0] ? 0 : 1;
    for (size_t i = 0; i < 5; ++i) csv += std::string(u(gen) < positive[c][i] ? "2" : "1") + (i < 4 ? "," : "\n");
  }
  write_file(dir.path("ratings.csv"), csv);
  CompareOptions o;
  o.grid = parse_grid("1-3", "per-rater", "free", "normal");
  o.fit = {4, 0, 3};
  o.blrt = {99, 3, 0, 3};
  o.csv_path = dir.path("compare.csv");
  o.plot_path = dir.path("compare.html");
  const std::string table = compare(dir.path("ratings.csv"), o, nullptr);
  // The page: in each of its two figures one line of 3 points for the one
  // model, in the differences from the lowest BIC 1 class far beyond the
  // others' scale; the two steps' p-values there.
  const std::string page = read_file(o.plot_path);
  const auto count = [&](const std::string& what) {
    size_t n = 0;
    for (size_t at = page.find(what); at != std::string::npos; at = page.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("<polyline"), 2u);
  EXPECT_EQ(count("class=\"model\""), 3u + 2u);
  EXPECT_EQ(count("class=\"beyond\""), 1u);
  EXPECT_EQ(count("class=\"p-label\""), 2u);
  std::map<int, double> p;
  std::stringstream in(read_file(o.csv_path));
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::stringstream cells(line);
    for (std::string cell; std::getline(cells, cell, ',');) f.push_back(cell);
    if (!f[14].empty()) p[std::stoi(f[4])] = std::stod(f[14]);
  }
  ASSERT_EQ(p.size(), 2u) << table;
  EXPECT_LT(p[2], 0.05) << table;
  EXPECT_GT(p[3], 0.05) << table;
  EXPECT_NE(table.find("BLRT p"), std::string::npos);
  EXPECT_EQ(table.find("warning: the lowest BIC"), std::string::npos) << table;
}

// The grid is written before the BLRT, and a step whose test cannot be made
// says why on its row; a BLRT stopped part way leaves the grid's table.
TEST(Compare, TheGridIsWrittenFirstAndAFailedBlrtStepIsReportedOnItsRow) {
  ScratchDir dir;
  write_file(dir.path("many.csv"), testing::many_patterns_csv());
  CompareOptions o;
  o.grid = parse_grid("1-2", "per-rater", "free", "normal");
  o.fit = {1, 2, 1};
  o.blrt = {2, 1, 2, 1, Method::stepit};
  o.csv_path = dir.path("compare.csv");
  const std::string failure =
      "the data: the engine's search cannot fit these patterns (a rating is missing, or its tables do not hold "
      "them); fit with --method lbfgs";
  const std::string table = compare(dir.path("many.csv"), o, nullptr);
  EXPECT_NE(table.find("\nBLRT of per-rater with 1 against 2 classes not made: " + failure + "\n"), std::string::npos)
      << table;
  const std::string written = read_file(o.csv_path);
  EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 3) << written;
  const size_t row = written.find("\nper-rater,per-rater,no,normal,2,") + 1;
  const std::string two = written.substr(row, written.find('\n', row) - row);
  std::vector<std::string> f;
  std::stringstream cells(two);
  for (std::string cell; f.size() < 15 && std::getline(cells, cell, ',');) f.push_back(cell);
  EXPECT_EQ(f[14], "") << two;  // no p
  EXPECT_EQ(two.substr(two.rfind(",yes,1,")), ",yes,1,\"" + failure + "\",") << two;

  // Stopped in the BLRT, whose fits are counted anew.
  o.blrt.method = Method::lbfgs;
  int grid_total = 0;
  const auto stop_in_blrt = [&](int, int total) {
    if (grid_total == 0) grid_total = total;
    if (total != grid_total) throw ToolError("stopped");
  };
  remove_file(o.csv_path);
  EXPECT_EQ(testing::error_of([&] { compare(dir.path("many.csv"), o, stop_in_blrt); }), "stopped");
  const std::string grid = read_file(o.csv_path);
  EXPECT_EQ(std::count(grid.begin(), grid.end(), '\n'), 3) << grid;
  EXPECT_NE(grid.find("per-rater,per-rater,no,normal,2,"), std::string::npos) << grid;
}

TEST(Compare, ModelsBeyondTheLimitsAreLeftOutAndSaidSo) {
  // 2 raters with 2 categories have 4 patterns: 2 classes with thresholds per
  // rater have 5 parameters to identify, 1 class with identical thresholds 2.
  ScratchDir dir;
  write_file(dir.path("pair.csv"), "A,B\n1,1\n1,2\n2,2\n2,2\n2,1\n1,1\n");
  CompareOptions o;
  o.grid = {{2, ThresholdModel::per_rater, false, false}, {1, ThresholdModel::identical, false, false}};
  o.fit = {1, 1, 1};
  o.csv_path = dir.path("compare.csv");
  const std::string table = compare(dir.path("pair.csv"), o, nullptr);
  EXPECT_NE(table.find("left out: " + dir.path("pair.csv") +
                       ": the per-rater model with 2 classes has 5 parameters to identify, more than the 3 that 2 "
                       "raters with 2 categories can identify (possible patterns - 1)\n"),
            std::string::npos)
      << table;
  EXPECT_NE(table.find("\nidentical "), std::string::npos) << table;
}

// A rater that never used a category is told of once, however many models
// of the grid it affects, before the table.
TEST(Compare, WarnsOnceOfACategoryARaterNeverUsed) {
  ScratchDir dir;
  write_file(dir.path("pair.csv"), "A,B\n1,1\n1,3\n2,3\n3,3\n2,1\n1,1\n3,3\n2,1\n");
  CompareOptions o;
  o.grid = parse_grid("1-2", "per-rater,identical", "free", "normal");
  o.fit = {1, 1, 1};
  o.csv_path = dir.path("compare.csv");
  const std::string table = compare(dir.path("pair.csv"), o, nullptr);
  const std::string warning =
      "warning: rater B never used the category 2 (1 of the 3 categories); with thresholds per rater, its "
      "probability of it will be estimated as 0\n";
  EXPECT_EQ(table.substr(0, warning.size()), warning) << table;
  EXPECT_EQ(table.find("warning: rater", 1), std::string::npos) << table;
}

}  // namespace
}  // namespace vornfit

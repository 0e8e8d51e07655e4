#include "commands/bootstrap_command.h"

#include <cmath>
#include <filesystem>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "commands/fit_command.h"
#include "commands/prepare.h"
#include "inference/fitted_directory.h"
#include "inference/local_fit.h"
#include "inference/simulation.h"
#include "report/export_json.h"
#include "test_files.h"

namespace vornfit {
namespace {

using testing::ScratchDir;

TEST(Bootstrap, PValueCountsTheReplicatesAtOrAboveTheObservedValue) {
  // 5, 7 and the value that is not a number exceed 5; 1 and 2 do not.
  EXPECT_DOUBLE_EQ(bootstrap_p_value(5, {1, 5, 7, NAN, 2}), 4.0 / 6);
  EXPECT_DOUBLE_EQ(bootstrap_p_value(5, {INFINITY}), 1.0);
  EXPECT_DOUBLE_EQ(bootstrap_p_value(100, {1, 2, 3}), 0.25);
}

TEST(Bootstrap, SpreadIsTheSampleSdAndInterpolatedPercentiles) {
  std::vector<double> v;
  for (int k = 0; k <= 40; ++k) v.push_back(k);  // 0..40: the 2.5% point is 1, the 97.5% point 39
  v.push_back(INFINITY);
  const Spread s = spread_of(v);
  EXPECT_EQ(s.n, 41);
  EXPECT_DOUBLE_EQ(s.lower, 1);
  EXPECT_DOUBLE_EQ(s.upper, 39);
  EXPECT_NEAR(s.sd, std::sqrt(41 * 42 / 12.0), 1e-12);  // variance of 0..n with divisor n: n (n + 2) / 12
  EXPECT_DOUBLE_EQ(spread_of({0, 10}).lower, 0.25);
}

// A bootstrap of the dichotomised carcinoma ratings: the same file whatever
// the number of threads, and its summary in the summary lines and the export.
TEST(Bootstrap, TheSameSeedGivesTheSameReplicatesOnAnyNumberOfThreads) {
  ScratchDir one, eight;
  for (const ScratchDir* d : {&one, &eight}) {
    prepare(testing::fixture("carcinoma_dichotomised.csv"), d->path(),
            {{{"A", "B", "C", "D", "E", "F", "G"}, {"neg", "pos"}}, {2, ThresholdModel::identical, true, false}, ""});
    fit_directory(d->path(), {3, 1, 1}, nullptr);
  }
  const std::string said = bootstrap_directory(one.path(), {40, 2, 1, 9}, nullptr);
  bootstrap_directory(eight.path(), {40, 2, 8, 9}, nullptr);
  const std::string a = read_file(one.path("bootstrap.csv")), b = read_file(eight.path("bootstrap.csv"));
  EXPECT_EQ(a, b);
  EXPECT_EQ(std::count(a.begin(), a.end(), '\n'), 42);
  EXPECT_EQ(a.substr(0, a.find('\n')), "# fit: " + fit_identity(one.path()));
  EXPECT_EQ(a.substr(a.find('\n') + 1, a.find('\n', a.find('\n') + 1) - a.find('\n') - 1),
            "replicate,LL,G2,X2,flags,location_1,location_2,class_probability_1,class_probability_2,alpha,threshold_2");
  EXPECT_NE(said.find("40 replicates of 118 cases, 2 starts each: 80 fits on 1 thread in"), std::string::npos) << said;
  // No replicate comes near the observed G2 and X2: their p-values are at
  // the floor 1 / 41, and say no more than that.
  const FittedDirectory f = load_fitted_directory(one.path());
  char line[128];
  std::snprintf(line, sizeof line, "\nG2 %.2f: bootstrap p <= 0.025; X2 %.2f: bootstrap p <= 0.025\n",
                f.fit.check.lik.G2, f.fit.check.lik.X2);
  EXPECT_NE(said.find(line), std::string::npos) << said;

  const nlohmann::json j = nlohmann::json::parse(export_json(load_fitted_directory(one.path())));
  const nlohmann::json& boot = j["bootstrap"];
  EXPECT_EQ(boot["replicates"], 40);
  EXPECT_EQ(boot["proper"].get<int>() + boot["flagged"].get<int>() + boot["not_converged"].get<int>() +
                boot["degenerate"].get<int>(),
            40);
  EXPECT_GT(boot["p_G2"].get<double>(), 0);
  EXPECT_LE(boot["p_X2"].get<double>(), 1);
  EXPECT_EQ(boot["estimates"].size(), 6u);

  write_file(one.path("bootstrap.csv"), "# fit: " + fit_identity(one.path()) + "\nreplicate,LL,G2,X2,flags,alpha\n1,-1,2,3,,1\n");
  EXPECT_EQ(testing::error_of([&] { load_fitted_directory(one.path()); }),
            one.path("bootstrap.csv") + ": not the bootstrap of this fit (its columns differ); run vornfit bootstrap again");
}

// A bootstrap.csv is of the fit it was drawn from: after a refit (another
// ogive, another method) or from before it carried the line, export and
// plot leave it out and say so, rather than show it as the new fit's.
TEST(Bootstrap, ABootstrapOfAnotherFitIsLeftOut) {
  enum Change { none, ogive, method, no_line };
  for (const Change c : {none, ogive, method, no_line}) {
    ScratchDir d;
    PrepareOptions o{{{"A", "B", "C", "D", "E", "F", "G"}, {"neg", "pos"}}, {2, ThresholdModel::identical, true, false}, ""};
    prepare(testing::fixture("carcinoma_dichotomised.csv"), d.path(), o);
    fit_directory(d.path(), {2, 1, 1}, nullptr);
    bootstrap_directory(d.path(), {4, 1, 1, 9}, nullptr);
    const std::string b = read_file(d.path("bootstrap.csv"));
    if (c == ogive) {
      o.model.logistic = true;
      o.force = true;  // which removes bootstrap.csv: put back below, as if copied in
      prepare(testing::fixture("carcinoma_dichotomised.csv"), d.path(), o);
      fit_directory(d.path(), {2, 1, 1}, nullptr);
      write_file(d.path("bootstrap.csv"), b);
    }
    if (c == method) fit_directory(d.path(), {2, 1, 1, Method::stepit}, nullptr);
    if (c == no_line) write_file(d.path("bootstrap.csv"), b.substr(b.find('\n') + 1));
    const FittedDirectory f = load_fitted_directory(d.path());
    EXPECT_EQ(f.bootstrap.has_value(), c == none) << c;
    EXPECT_EQ(f.bootstrap_left_out,
              c == none ? "" : d.path("bootstrap.csv") + " is of another fit than the one there now, and is left out; "
                                                         "run vornfit bootstrap " + d.path() + " again")
        << c;
  }
}

// The engine's search cannot fit what its tables do not hold (replicates
// of more than 1000 patterns, or ratings with missing ones, which only the
// gradient fitter takes): refused before any replicate is fitted, not after
// all of them.
TEST(Bootstrap, StepitOnDataTheEngineCannotHoldIsRefusedBeforeAnyFit) {
  const struct {
    std::string csv;
    bool count;  // whether the message gives replicate 1's count
    std::string problem;
  } cases[] = {
      {testing::many_patterns_csv(), true, ""},
      {"a,b,c\n1,2,1\n2,,2\n1,1,1\n2,2,2\n1,2,2\n", false,
       "--method stepit: the engine's search cannot fit ratings with missing ones; bootstrap with --method lbfgs"},
  };
  for (const auto& c : cases) {
    ScratchDir d;
    write_file(d.path("r.csv"), c.csv);
    prepare(d.path("r.csv"), d.path("out"), {{}, {2, ThresholdModel::per_rater, false, false}, ""});
    fit_directory(d.path("out"), {1, 1, 1}, nullptr);
    std::string problem = c.problem;
    if (c.count) {
      const FittedDirectory f = load_fitted_directory(d.path("out"));
      problem = "--method stepit: replicate 1 has " +
                std::to_string(simulate_table(f.model, f.parm, 4, 0).patterns.size()) +
                " distinct patterns, more than the 1000 that the engine's list holds; bootstrap with --method lbfgs";
    }
    int fits = 0;
    EXPECT_EQ(testing::error_of([&] {
                bootstrap_directory(d.path("out"), {5, 1, 1, 4, Method::stepit}, [&](int, int) { ++fits; });
              }),
              problem);
    EXPECT_EQ(fits, 0);
    EXPECT_FALSE(std::filesystem::exists(d.path("out/bootstrap.partial.csv")));
  }
}

// Three raters with 3 categories and every pattern observed exactly as often
// as a 2-class model expects it.
RatingModel perfectly_fitted(const std::vector<double>& parm) {
  RatingModel m;
  m.NCLASS = 2, m.NITEM = 3, m.NCAT = 3, m.NALPHA = 3, m.NTSET = 3;
  m.NPARM = 4 + 3 + 6;
  m.N = 250;
  std::vector<std::vector<int>> all;
  for (int a = 1; a <= 3; ++a)
    for (int b = 1; b <= 3; ++b)
      for (int c = 1; c <= 3; ++c) all.push_back({a, b, c});
  const RatingProbabilities r(m, parm, false);
  for (const auto& x : all) {
    m.patterns.push_back(x);
    m.freq.push_back(m.N * r.pattern_probability(x.data()));
  }
  return m;
}

TEST(LocalFit, APerfectlyFittingModelHasNoBivariateResidual) {
  const std::vector<double> parm{-0.5, 0.9, 1, 1.5, 1.2, 0.8, 1.1, -0.3, 0.6, -0.1, 0.4, 0.2, 1.0};
  const RatingModel m = perfectly_fitted(parm);
  const std::vector<PairResidual> r = bivariate_residuals(m, parm);
  ASSERT_EQ(r.size(), 3u);
  for (const PairResidual& p : r) {
    EXPECT_NEAR(p.X2, 0, 1e-20);
    EXPECT_EQ(p.df, 4);
  }
}

// Entropy R2 and the expected misclassification against their closed forms:
// one class (certain), classes told apart perfectly by the ratings (certain),
// and classes at one location, where every posterior is the prior, so that
// R2 = 1 - H(prior) / ln C and the misclassification is 1 - the largest prior.
TEST(LocalFit, ClassificationQualityAtItsExtremes) {
  struct Case {
    std::vector<double> parm;
    double entropy_R2, misclassified;
  };
  const double H = -(0.25 * std::log(0.25) + 0.75 * std::log(0.75));
  const Case cases[] = {
      {{0, 1, 1, 1, 1, 0.0, 0.5, -0.5, 0.3, 0.1, 0.2}, 1, 0},
      {{-10, 10, 1, 1, 10, 10, 10, 0, 0.1, 0, 0.1, 0, 0.1}, 1, 0},
      {{0.3, 0.3, 1, 3, 1, 1, 1, -0.5, 0.3, 0.1, 0.6, -0.2, 0.4}, 1 - H / std::log(2.0), 0.25},
  };
  for (const Case& c : cases) {
    RatingModel m;
    m.NCLASS = c.parm.size() == 11 ? 1 : 2;
    m.NITEM = 3, m.NCAT = 3, m.NALPHA = 3, m.NTSET = 3;
    m.NPARM = static_cast<int>(c.parm.size());
    m.patterns = {{1, 1, 1}, {3, 3, 3}};
    m.freq = {10, 20};
    m.N = 30;
    std::vector<int> order{1};
    if (m.NCLASS == 2) order.push_back(2);
    const ClassificationQuality q = classification_quality(m, c.parm, order);
    EXPECT_NEAR(q.entropy_R2, c.entropy_R2, 1e-12) << m.NCLASS;
    EXPECT_NEAR(q.misclassified, c.misclassified, 1e-12) << m.NCLASS;
  }
}

}  // namespace
}  // namespace vornfit

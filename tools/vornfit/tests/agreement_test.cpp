// The raters' agreement, accuracy and the panel design held against
// computations written here: closed forms of kappa, weighted kappa and the
// Stuart-Maxwell statistic, Fleiss' kappa by hand, the model's implied
// agreement against data that are exactly the model's expected table, the
// panel accuracy by a separate enumeration of the patterns, and the bias
// test on data simulated with and without biases.
#include <algorithm>
#include <cmath>
#include <numeric>

#include <gtest/gtest.h>

#include "base/tool_error.h"
#include "commands/compare.h"
#include "data/pattern_table.h"
#include "inference/agreement.h"
#include "inference/bias_test.h"
#include "inference/fit_agreement.h"
#include "inference/multi_start.h"
#include "inference/panel_design.h"
#include "inference/rater_accuracy.h"
#include "inference/simulation.h"
#include "inference/standard_errors.h"
#include "model/latent_points.h"

namespace vornfit {
namespace {

// A model of `raters` raters with thresholds per rater: classes at
// `locations` with probabilities `prob`, rater i's error alpha + step (i - 1)
// and thresholds spread evenly over [-1, 1] shifted by 0.2 per rater.
struct TestModel {
  RatingModel m;
  std::vector<double> parm;
};
TestModel test_model(int raters, int NCAT, const std::vector<double>& locations, const std::vector<double>& prob,
                     double alpha, double step = 0.3) {
  PatternTable none{raters, NCAT, {}, {}};
  const int C = static_cast<int>(locations.size());
  TestModel t{with_design(cases_of(none), {C, 0, 0, 0}), {}};
  t.parm = locations;
  t.parm.insert(t.parm.end(), prob.begin(), prob.end());
  for (int i = 0; i < raters; ++i) t.parm.push_back(alpha + step * i);
  for (int i = 0; i < raters; ++i)
    for (int j = 1; j < NCAT; ++j) t.parm.push_back(-1 + 2.0 * j / NCAT + 0.2 * (i % 3) - 0.2);
  return t;
}

std::vector<int> rising(size_t n) {
  std::vector<int> order(n);
  std::iota(order.begin(), order.end(), 1);
  return order;
}

// Every pattern of n raters of J categories, the first rater fastest.
std::vector<std::vector<int>> every_pattern(int n, int J) {
  std::vector<std::vector<int>> out;
  std::vector<int> x(static_cast<size_t>(n), 1);
  for (;;) {
    out.push_back(x);
    size_t i = 0;
    while (i < x.size() && ++x[i] > J) x[i++] = 1;
    if (i == x.size()) return out;
  }
}

TEST(TableAgreement, KappaAndWeightedKappaAreTheirClosedForms) {
  // Two categories: P_o = 0.75, P_e = 0.35 * 0.40 + 0.65 * 0.60 = 0.53;
  // the quadratic weights of 2 categories are kappa's own.
  const TableAgreement two = table_agreement({25, 10, 15, 50}, 2);
  EXPECT_DOUBLE_EQ(two.agreement, 0.75);
  EXPECT_NEAR(two.kappa, (0.75 - 0.53) / (1 - 0.53), 1e-15);
  EXPECT_NEAR(two.weighted_kappa, two.kappa, 1e-15);
  // Quadratic weighted kappa is 2 cov(X, Y) / (var X + var Y + (mean X -
  // mean Y)^2), moments of the category numbers over the cases.
  const std::vector<double> t{11, 4, 1, 3, 9, 6, 0, 2, 14};
  double n = 0, mx = 0, my = 0, xx = 0, yy = 0, xy = 0;
  for (int j = 0; j < 3; ++j)
    for (int k = 0; k < 3; ++k) {
      const double f = t[static_cast<size_t>(3 * j + k)];
      n += f, mx += f * j, my += f * k, xx += f * j * j, yy += f * k * k, xy += f * j * k;
    }
  mx /= n, my /= n;
  const double vx = xx / n - mx * mx, vy = yy / n - my * my, cxy = xy / n - mx * my;
  const TableAgreement three = table_agreement(t, 3);
  EXPECT_NEAR(three.weighted_kappa, 2 * cxy / (vx + vy + (mx - my) * (mx - my)), 1e-14);
  EXPECT_NEAR(three.agreement, 34 / n, 1e-15);
  const double Pe = (16 * 14 + 18 * 15 + 16 * 21) / (n * n);
  EXPECT_NEAR(three.kappa, (34 / n - Pe) / (1 - Pe), 1e-15);
  // One category alone: no chance correction is defined.
  EXPECT_TRUE(std::isnan(table_agreement({7, 0, 0, 0}, 2).kappa));
}

TEST(StuartMaxwell, IsMcNemarForTwoCategoriesAndFleissEverittsFormForThree) {
  const HomogeneityTest two = stuart_maxwell({30, 12, 5, 40}, 2);
  EXPECT_NEAR(two.statistic, (12.0 - 5) * (12 - 5) / (12 + 5), 1e-12);
  EXPECT_EQ(two.df, 1);
  // 3 categories (Fleiss and Everitt, 1971): with nbar_jk = (n_jk + n_kj) / 2
  // and d_j = n_j. - n_.j,
  // X2 = (nbar23 d1^2 + nbar13 d2^2 + nbar12 d3^2) / (2 (nbar12 nbar13 + nbar12 nbar23 + nbar13 nbar23)).
  const std::vector<double> t{20, 10, 2, 4, 30, 9, 1, 3, 25};
  const auto n = [&](int j, int k) { return t[static_cast<size_t>(3 * (j - 1) + k - 1)]; };
  const auto nbar = [&](int j, int k) { return (n(j, k) + n(k, j)) / 2; };
  const auto d = [&](int j) {
    double s = 0;
    for (int k = 1; k <= 3; ++k) s += n(j, k) - n(k, j);
    return s;
  };
  const double X2 = (nbar(2, 3) * d(1) * d(1) + nbar(1, 3) * d(2) * d(2) + nbar(1, 2) * d(3) * d(3)) /
                    (2 * (nbar(1, 2) * nbar(1, 3) + nbar(1, 2) * nbar(2, 3) + nbar(1, 3) * nbar(2, 3)));
  const HomogeneityTest three = stuart_maxwell(t, 3);
  EXPECT_NEAR(three.statistic, X2, 1e-12);
  EXPECT_EQ(three.df, 2);
  EXPECT_NEAR(three.p, std::exp(-X2 / 2), 1e-14);  // chi-square with 2 df
  // A category neither rater used adds no degree of freedom.
  const HomogeneityTest unused = stuart_maxwell({30, 12, 0, 5, 40, 0, 0, 0, 0}, 3);
  EXPECT_NEAR(unused.statistic, two.statistic, 1e-12);
  EXPECT_EQ(unused.df, 1);
}

TEST(FleissKappa, IsTheHandComputationWithCasesOfFewerRaters) {
  // 5 cases rated by 3, 3, 3, 3 and 2 raters agree in pairs by 1, 1/3, 1,
  // 1/3 and 1, mean 11/15; 8 of the 14 ratings are in category 1, so
  // P_e = (8/14)^2 + (6/14)^2 = 25/49 and kappa = (11/15 - 25/49) / (24/49)
  // = 41/90. A case of one rating counts for nothing.
  PatternTable t{3, 2, {{1, 1, 1}, {1, 1, 2}, {2, 2, 2}, {1, 2, 2}, {1, 0, 1}, {2, 0, 0}}, {1, 1, 1, 1, 1, 4}};
  EXPECT_NEAR(fleiss_kappa(cases_of(t)), 41.0 / 90, 1e-15);
  // Doubling every case changes nothing.
  for (long& f : t.freq) f *= 2;
  EXPECT_NEAR(fleiss_kappa(cases_of(t)), 41.0 / 90, 1e-15);
}

TEST(RaterAgreement, ImpliedIsObservedOnTheModelsOwnExpectedTable) {
  // Cases in exactly the model's proportions, some without their third
  // rating: what they show is what the model implies.
  TestModel t = test_model(3, 3, {-1, 0.8}, {0.45, 0.55}, 1.2);
  const RatingProbabilities r(t.m, t.parm, false);
  for (const std::vector<int>& x : every_pattern(3, 3)) {
    t.m.patterns.push_back(x);
    t.m.freq.push_back(1000 * r.pattern_probability(x.data()));
  }
  for (std::vector<int> x : every_pattern(2, 3)) {
    x.push_back(0);
    t.m.patterns.push_back(x);
    t.m.freq.push_back(300 * r.pattern_probability(x.data()));
  }
  t.m.N = std::accumulate(t.m.freq.begin(), t.m.freq.end(), 0.0);
  const RaterAgreement a = rater_agreement(t.m, class_points(t.m, t.parm, {1, 2}));
  ASSERT_EQ(a.pairs.size(), 3u);
  for (const PairAgreement& p : a.pairs) {
    SCOPED_TRACE(std::to_string(p.a) + "-" + std::to_string(p.b));
    EXPECT_NEAR(p.cases, p.b == 3 ? 1000 : 1300, 1e-9);
    EXPECT_NEAR(p.observed.agreement, p.implied.agreement, 1e-12);
    EXPECT_NEAR(p.observed.kappa, p.implied.kappa, 1e-12);
    EXPECT_NEAR(p.observed.weighted_kappa, p.implied.weighted_kappa, 1e-12);
  }
  EXPECT_NEAR(a.fleiss.cases, 1300, 1e-9);
  EXPECT_NEAR(a.fleiss.observed, a.fleiss.implied, 1e-12);
}

// The accuracy of the raters `s` by listing their patterns here.
double listed_accuracy(const LatentPoints& x, const std::vector<int>& s) {
  double A = 0;
  for (const std::vector<int>& pattern : every_pattern(static_cast<int>(s.size()), x.categories)) {
    double most = 0;
    for (int t = 0; t < x.points(); ++t) {
      double q = x.weight[static_cast<size_t>(t)];
      for (size_t l = 0; l < s.size(); ++l) q *= x.p(s[l], t, pattern[l]);
      most = std::max(most, q);
    }
    A += most;
  }
  return A;
}

TEST(PanelDesign, OneRaterIsTheMeanRaterAccuracyAndMoreRatersClassifyBetter) {
  const TestModel t = test_model(6, 3, {-1.2, 0, 1.1}, {0.3, 0.3, 0.4}, 0.8);
  const LatentPoints x = class_points(t.m, t.parm, {1, 2, 3});
  const std::vector<double> each = rater_accuracies(x);
  const RatingProbabilities r(t.m, t.parm, false);
  for (int i = 1; i <= 6; ++i) {
    double a = 0;
    for (int j = 1; j <= 3; ++j) a += std::max({r.prob(1) * r.p(i, 1, j), r.prob(2) * r.p(i, 2, j), r.prob(3) * r.p(i, 3, j)});
    EXPECT_NEAR(each[static_cast<size_t>(i - 1)], a, 1e-15);
  }
  const PanelDesign d = panel_design(x, {4, 2});
  ASSERT_EQ(d.rows.size(), 6u);
  EXPECT_NEAR(d.rows[0].average, std::accumulate(each.begin(), each.end(), 0.0) / 6, 1e-14);
  EXPECT_NEAR(d.rows[0].best, *std::max_element(each.begin(), each.end()), 1e-15);
  EXPECT_NEAR(*d.rows[0].chosen, each[3], 1e-15);
  EXPECT_NEAR(*d.rows[1].chosen, listed_accuracy(x, {4, 2}), 1e-14);
  EXPECT_FALSE(d.rows[2].chosen);
  for (size_t k = 0; k < d.rows.size(); ++k) {
    const PanelRow& row = d.rows[k];
    SCOPED_TRACE(row.k);
    ASSERT_TRUE(row.exact && row.every_subset && row.best_searched);
    // The best and the average of every subset, listed here.
    std::vector<bool> in(6, false);
    std::fill(in.begin(), in.begin() + row.k, true);
    double best = 0, sum = 0, count = 0;
    do {
      std::vector<int> s;
      for (int i = 0; i < 6; ++i)
        if (in[static_cast<size_t>(i)]) s.push_back(i + 1);
      const double a = listed_accuracy(x, s);
      best = std::max(best, a), sum += a, ++count;
    } while (std::prev_permutation(in.begin(), in.end()));
    EXPECT_NEAR(row.best, best, 1e-13);
    EXPECT_NEAR(row.best, listed_accuracy(x, row.best_raters), 1e-13);
    EXPECT_NEAR(row.average, sum / count, 1e-13);
    EXPECT_EQ(row.subsets, count);
    if (k > 0) {
      EXPECT_GE(row.best, d.rows[k - 1].best);
      EXPECT_GT(row.average, d.rows[k - 1].average);
    }
  }
  EXPECT_EQ(raters_needed(d, d.rows[2].best, true), 3);
  EXPECT_EQ(raters_needed(d, 1.01, false), 0);
}

TEST(PanelDesign, SimulatesWithinItsErrorWherePatternsAreTooMany) {
  // 13 binary raters: 8192 patterns, past the listing's limit.
  const TestModel t = test_model(13, 2, {-0.5, 0.5}, {0.5, 0.5}, 0.7);
  const LatentPoints x = class_points(t.m, t.parm, {1, 2});
  PanelAccuracy accuracy(x);
  ASSERT_TRUE(accuracy.exact(12));
  ASSERT_FALSE(accuracy.exact(13));
  const double exact = listed_accuracy(x, rising(13));
  // The mean of kSimulatedCases largest posteriors, each within [1/2, 1]:
  // its standard error is below 0.5 / 100; 3 of those.
  EXPECT_NEAR(accuracy(rising(13)), exact, 3 * 0.5 / std::sqrt(kSimulatedCases));
  const std::vector<double> prefixes = accuracy.prefixes(rising(13));
  EXPECT_NEAR(prefixes[11], listed_accuracy(x, rising(12)), 1e-13);
  EXPECT_DOUBLE_EQ(prefixes[12], accuracy(rising(13)));
  // The greedy step adds the rater an exhaustive look at the 13th finds.
  std::vector<int> twelve = rising(12);
  EXPECT_DOUBLE_EQ(accuracy.add_best(twelve), accuracy(rising(13)));
  EXPECT_EQ(twelve, rising(13));
}

TEST(PanelDesign, LargePanelsAreSampledAndStayWithinTheirLimit) {
  const TestModel t = test_model(40, 2, {-0.5, 0.5}, {0.4, 0.6}, 0.3, 0.01);
  const LatentPoints x = class_points(t.m, t.parm, {1, 2});
  const PanelDesign d = panel_design(x);
  ASSERT_EQ(d.rows.size(), static_cast<size_t>(kMostPanelRaters));
  // The random orders taken on several threads are the same orders.
  const PanelDesign threaded = panel_design(x, {}, 4);
  for (size_t k = 0; k < d.rows.size(); ++k) {
    EXPECT_EQ(threaded.rows[k].best, d.rows[k].best);
    EXPECT_EQ(threaded.rows[k].average, d.rows[k].average);
    EXPECT_EQ(threaded.rows[k].best_raters, d.rows[k].best_raters);
  }
  EXPECT_TRUE(d.rows[0].every_subset);
  EXPECT_FALSE(d.rows[1].every_subset);  // 780 pairs
  EXPECT_EQ(d.rows[1].subsets, kSampledOrders);
  for (size_t k = 1; k < d.rows.size(); ++k) {
    EXPECT_EQ(d.rows[k].best_raters.size(), k + 1);
    EXPECT_GE(d.rows[k].best, d.rows[k].average);
    EXPECT_GT(d.rows[k].average, d.rows[k - 1].average);
  }
}

TEST(NamedRaters, TakesTheListInItsOrderAndRefusesWhatIsNoRater) {
  const std::vector<std::string> raters{"A", "B", "C"};
  EXPECT_EQ(named_raters("C,A", raters, "--panel"), (std::vector<int>{3, 1}));
  const std::vector<std::pair<std::string, std::string>> refused{
      {"A,D", "--panel: D is not a rater"}, {"B,B", "--panel: B is named twice"}, {"A,,B", "--panel: an empty rater name"}, {"", "--panel: no rater named"}};
  for (const auto& [list, message] : refused) {
    try {
      named_raters(list, raters, "--panel");
      ADD_FAILURE() << list;
    } catch (const ToolError& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  }
}

// `N` complete cases to simulate from t's model.
PatternTable simulated(TestModel t, double N, uint64_t seed) {
  t.m.patterns = {std::vector<int>(static_cast<size_t>(t.m.NITEM), 1)};
  t.m.freq = {N};
  t.m.N = N;
  return simulate_table(t.m, t.parm, seed, 0);
}

// The analytic partials of the standard errors held against central
// differences of the accuracies themselves, whose error is some 1e-10 of them.
TEST(RaterAccuracy, HasStandardErrorsFromTheFitThatCoverTheTruth) {
  const TestModel t = test_model(4, 3, {-1.2, 1.2}, {0.5, 0.5}, 1.0);
  const ChosenFit f = fit_patterns({2, ThresholdModel::per_rater, false, false}, simulated(t, 2000, 7), {4, 2, 1}, {});
  const std::vector<double> truth = rater_accuracies(class_points(t.m, t.parm, {1, 2}));
  const std::vector<double>& parm = f.chosen.parm;
  const Information info = information(f.model, parm, check_fit(f.model, parm, f.chosen.converged));
  const QuantityErrors differences = delta_method(info, f.model, parm, [&](const std::vector<double>& p) {
    return rater_accuracies(class_points(f.model, p, f.fit.order));
  }, false);
  ASSERT_EQ(f.fit.accuracy.size(), 4u);
  for (const RaterAccuracy& a : f.fit.accuracy) {
    ASSERT_TRUE(a.se) << a.se_note;
    EXPECT_GT(*a.se, 0);
    EXPECT_LT(*a.se, 0.05);
    EXPECT_LT(std::fabs(a.value - truth[static_cast<size_t>(a.rater - 1)]), 4 * *a.se);
    EXPECT_NEAR(*a.se, *differences.se[static_cast<size_t>(a.rater - 1)], 1e-7 * *a.se);
  }
}

// The bias test of compare on cases simulated from 2 classes with common
// thresholds shifted by `shift` per rater.
BiasTest bias_test_of(double shift, uint64_t seed) {
  PatternTable none{4, 3, {}, {}};
  TestModel t{with_design(cases_of(none), {2, 0, 1, 0}), {-1, 1, 0.5, 0.5, 1.5, 1.5, 1.5, 1.5, shift, -shift, shift, -0.5, 0.5}};
  const PatternTable cases = simulated(t, 1500, seed);
  CompareOptions options;
  options.grid = parse_grid("2", "bias,identical", "free", "normal");
  options.fit = {3, 2, 1};
  const Comparison c = compare_models({{}, cases, data_file(cases), {}, {}, 0, {}, {}, 0}, options, {});
  const std::vector<BiasTest> tests = bias_tests(c.rows);
  EXPECT_EQ(tests.size(), 1u);
  return tests.at(0);
}

TEST(BiasTest, FindsBiasesWhereThereAreSomeAndNotWhereThereAreNone) {
  const BiasTest none = bias_test_of(0, 3), some = bias_test_of(0.3, 3);
  EXPECT_EQ(none.df, 3);
  EXPECT_EQ(some.df, 3);
  EXPECT_GT(none.p, 0.001);
  EXPECT_LT(some.p, 1e-6);
  EXPECT_NEAR(some.p, chi_square_tail(some.LR, 3), 1e-15);
  EXPECT_FALSE(none.flagged || some.flagged);
}

}  // namespace
}  // namespace vornfit

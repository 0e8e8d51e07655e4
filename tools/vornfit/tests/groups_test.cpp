// The model of several groups of cases held against computations of its
// own: central differences of its likelihood, the covariate model with the
// groups' dummies (the same model when the rater blocks are shared), the
// groups' separate fits (when every block is each group's own), the ranks
// of the dimension counted by hand, and the likelihood-ratio test on data
// simulated with and without a shift of one group's thresholds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "estimation/gradient_fit.h"
#include "estimation/group_fit.h"
#include "inference/group_analysis.h"
#include "inference/membership_fit.h"
#include "inference/simulation.h"
#include "model/covariate_rows.h"
#include "model/group_identification.h"
#include "model/group_likelihood.h"
#include "model/identification.h"
#include "group_fixtures.h"

namespace vornfit {
namespace {

using namespace testing;
constexpr ModelSwitches kDesign = kGroupDesign;

constexpr GroupFreedom kEvery{true, true, true, true};
constexpr GroupFreedom kShared{};

TEST(Groups, TheGradientIsTheLikelihoodsSlopeForEveryChoiceOfBlocks) {
  const std::vector<RatingModel> groups = groups_of(three_groups(0.3));
  for (const GroupFreedom f : {kShared, GroupFreedom{true, false, true, false}, GroupFreedom{false, true, false, true}, kEvery}) {
    GroupedKernel kernel(groups, f);
    const GroupMap& map = kernel.map();
    std::vector<std::vector<double>> lists;
    for (size_t g = 0; g < groups.size(); ++g) lists.push_back(truth(0.4 + 0.1 * static_cast<double>(g), 0.1 * static_cast<double>(g)));
    const std::vector<double> x = map.from_groups(lists);
    std::vector<double> gradient;
    const double LL = kernel.value_and_gradient(x, gradient);
    ASSERT_EQ(gradient.size(), map.size());
    EXPECT_NEAR(LL, kernel.loglikelihood(x), 1e-9 * std::fabs(LL));
    for (size_t k = 0; k < x.size(); ++k) {
      auto diff = [&](double h) {
        std::vector<double> up = x, down = x;
        up[k] += h;
        down[k] -= h;
        return (kernel.loglikelihood(up) - kernel.loglikelihood(down)) / (2 * h);
      };
      const double slope = (4 * diff(5e-5) - diff(1e-4)) / 3;
      EXPECT_NEAR(gradient[k], slope, 1e-5 * (1 + std::fabs(slope))) << "entry " << k;
    }
  }
}

TEST(Groups, SharedRaterBlocksAreTheCovariateModelOfTheGroupsDummies) {
  const std::vector<PatternTable> tables = three_groups(0);
  const GroupEstimate grouped = fit_groups(groups_of(tables), kShared, {truth(0.5, 0)}, 0);
  ASSERT_TRUE(grouped.converged);
  const Stacked s = stacked(tables);
  std::vector<std::vector<double>> dummies;
  for (size_t g : s.group_of) dummies.push_back({g == 1 ? 1.0 : 0.0, g == 2 ? 1.0 : 0.0});
  const CovariateRows rows = covariate_rows(4, 3, s.patterns, dummies, {"g2", "g3"}, MembershipForm::multinomial, s.weights);
  const RatingModel m = with_design(rows.cases, kDesign);
  const GradientEstimate covariate = fit_by_gradient(m, truth(0.5, 0), 0, &rows.membership);
  ASSERT_TRUE(covariate.converged);
  EXPECT_NEAR(grouped.LL, loglikelihood(m, rows.membership, covariate.parm), 1e-6);
}

TEST(Groups, EveryBlockEachGroupsOwnIsTheSumOfTheSeparateFits) {
  const std::vector<PatternTable> tables = three_groups(0.5);
  const std::vector<RatingModel> groups = groups_of(tables);
  const GroupEstimate grouped = fit_groups(groups, kEvery, {truth(0.5, 0)}, 0);
  ASSERT_TRUE(grouped.converged);
  double separate = 0;
  for (const RatingModel& m : groups) {
    const GradientEstimate e = fit_by_gradient(m, truth(0.5, 0), 0);
    ASSERT_TRUE(e.converged);
    separate += likelihood(m, e.parm).LL;
  }
  EXPECT_NEAR(grouped.LL, separate, 1e-6);
}

// The canonical scale changes no probability, and what the groups share
// stays shared: for each choice of blocks, the groups' vectors carried
// there have the same LL and are a point of the same map.
TEST(Groups, TheCanonicalScaleKeepsTheLikelihoodAndTheSharing) {
  const std::vector<RatingModel> groups = groups_of(three_groups(0.3));
  for (const GroupFreedom f : {kShared, GroupFreedom{true, false, true, false}, GroupFreedom{true, true, true, false}, kEvery}) {
    GroupedKernel kernel(groups, f);
    std::vector<std::vector<double>> lists;
    for (size_t g = 0; g < groups.size(); ++g) {
      std::vector<double> p = truth(0.4 + 0.1 * static_cast<double>(g), 0.2 * static_cast<double>(g));
      for (int c = 0; c < 2; ++c) p[static_cast<size_t>(c)] = 3 * p[static_cast<size_t>(c)] + 1;  // off the canonical scale
      for (size_t k = 8; k < p.size(); ++k) p[k] = 3 * p[k] + 1;
      for (size_t k = 4; k < 8; ++k) p[k] /= 3;
      lists.push_back(p);
    }
    const std::vector<double> x = kernel.map().from_groups(lists);
    for (size_t g = 0; g < groups.size(); ++g) kernel.map().to_group(x, g, lists[g]);
    std::vector<std::vector<double>> carried = lists;
    gauge_groups(groups.front(), f, carried);
    const std::vector<double> y = kernel.map().from_groups(carried);
    EXPECT_NEAR(kernel.loglikelihood(y), kernel.loglikelihood(x), 1e-8 * std::fabs(kernel.loglikelihood(x)));
    for (size_t g = 0; g < groups.size(); ++g) {
      std::vector<double> back(carried[g].size());
      kernel.map().to_group(y, g, back);
      for (size_t k = 0; k < back.size(); ++k) EXPECT_NEAR(back[k], carried[g][k], 1e-12) << "group " << g << " entry " << k;
    }
    // Group 1's locations: weighted mean 0 and spread 1 by its class probabilities.
    const double w = carried[0][2] / (carried[0][2] + carried[0][3]);
    const double mean = w * carried[0][0] + (1 - w) * carried[0][1];
    EXPECT_NEAR(mean, 0, 1e-12);
  }
}

// 2 classes, 4 raters of 3 categories: 16 parameters less the weights'
// scale, the origin and the unit. A further group adds its own weights
// (C - 1 = 1), locations (2), thresholds (8) and errors (4), less its own
// origin when its locations and thresholds are its own, and its own unit
// when its errors are too.
TEST(Groups, TheDimensionCountsEachGroupsOwnGauge) {
  const std::vector<RatingModel> groups = groups_of(three_groups(0));
  const int plain = 13;
  ASSERT_EQ(model_dimension(groups.front(), truth(0.5, 0)), plain);
  struct Case {
    GroupFreedom freedom;
    int per_further_group;
  };
  for (const Case& c : {Case{kShared, 1}, Case{{true, false, true, false}, 9}, Case{{true, false, false, true}, 5},
                        Case{{true, true, false, false}, 3}, Case{{true, true, true, false}, 1 + 2 + 8 - 1},
                        Case{{false, true, true, false}, 2 + 8 - 1}, Case{kEvery, plain}}) {
    const GroupMap map = parameter_map(groups.front(), c.freedom, groups.size());
    const std::vector<double> free = map.from_groups(std::vector<std::vector<double>>(groups.size(), truth(0.5, 0)));
    EXPECT_EQ(group_model_dimension(groups, c.freedom, free), plain + 2 * c.per_further_group)
        << freed_blocks_name(c.freedom) << (c.freedom.weights ? " with weights" : "");
  }
}

// A category one group's rater never uses meets that group's two thresholds
// of the rater: held together, the class probabilities keep their standard
// errors. Against the inverse of the LL's Hessian by central differences
// over a parametrisation of its own: the met thresholds one parameter, and
// the invariances fixed by holding each group's weight of class 2, the
// location of class 1 and the error of rater 1.
TEST(Groups, MetThresholdsAreHeldTogetherAndTheClassProbabilitiesKeepTheirErrors) {
  const GroupFreedom thresholds{true, false, true, false};
  std::vector<PatternTable> tables{draw(truth(0.5, 0), 400, 11), draw(truth(0.35, 0.3), 350, 12)};
  for (std::vector<int>& pattern : tables[1].patterns)
    if (pattern[0] == 2) pattern[0] = 1;
  GroupFit f;
  f.groups = groups_of(tables);
  f.freedom = thresholds;
  f.levels = {"g1", "g2"};
  f.starts.push_back({1, fit_groups(f.groups, thresholds, {truth(0.5, 0)}, 0), 0});
  const std::vector<double> x = f.starts[0].estimate.free;
  GroupedKernel kernel(f.groups, thresholds);
  const GroupMap& map = kernel.map();
  const size_t low = map.index(1, 8), high = map.index(1, 9);
  ASSERT_EQ(x[low], x[high]);
  f = analyse_groups(std::move(f));
  EXPECT_EQ(f.no_errors, "");

  // Every free entry but the held ones, the met pair moved as one.
  std::vector<std::vector<size_t>> moved;
  for (size_t k = 0; k < map.size(); ++k)
    if (k != 0 && k != 3 && k != 4 && k != map.index(1, 3) && k != high) moved.push_back(k == low ? std::vector<size_t>{low, high} : std::vector<size_t>{k});
  const Eigen::MatrixXd V = difference_covariance(kernel, x, moved);
  for (size_t g = 0; g < 2; ++g) {
    // p_1 = w_1 / (w_1 + w_2), w_2 held: d p_1 / d w_1 = w_2 / S^2.
    const double w1 = x[map.index(g, 2)], w2 = x[map.index(g, 3)], S = w1 + w2;
    const auto at = std::find_if(moved.begin(), moved.end(), [&](const std::vector<size_t>& k) { return k[0] == map.index(g, 2); });
    const Eigen::Index q = at - moved.begin();
    const double se = w2 / (S * S) * std::sqrt(V(q, q));
    EXPECT_NEAR(f.prob_se[g][0], se, 1e-3 * se) << "group " << g + 1;
    EXPECT_NEAR(f.prob_se[g][1], se, 1e-3 * se) << "group " << g + 1;
  }
}

// Each group's own errors on group 1's canonical scale, whose gauge is its
// two locations: with them held (and each group's weight of class 2), the
// free vector is an identified parametrisation, and the errors' standard
// errors are its inverse Hessian's.
TEST(Groups, EachGroupsOwnErrorsHaveTheStandardErrorsOfTheCanonicalScale) {
  const GroupFreedom errors{true, false, false, true};
  GroupFit f;
  f.groups = groups_of(three_groups(0));
  f.freedom = errors;
  f.levels = {"g1", "g2", "g3"};
  f.starts.push_back({1, fit_groups(f.groups, errors, {truth(0.5, 0)}, 0), 0});
  const std::vector<double> x = f.starts[0].estimate.free;
  GroupedKernel kernel(f.groups, errors);
  const GroupMap& map = kernel.map();
  f = analyse_groups(std::move(f));
  std::vector<std::vector<size_t>> moved;
  std::vector<size_t> held{0, 1};
  for (size_t g = 0; g < 3; ++g) held.push_back(map.index(g, 3));
  for (size_t k = 0; k < map.size(); ++k)
    if (std::find(held.begin(), held.end(), k) == held.end()) moved.push_back({k});
  const Eigen::MatrixXd V = difference_covariance(kernel, x, moved);
  for (size_t g = 0; g < 3; ++g)
    for (size_t i = 4; i < 8; ++i) {
      const auto at = std::find(moved.begin(), moved.end(), std::vector<size_t>{map.index(g, i)});
      const Eigen::Index q = at - moved.begin();
      const double se = std::sqrt(V(q, q));
      EXPECT_NEAR(f.parm_se[g][i], se, 1e-3 * se) << "group " << g + 1 << ", error " << i - 3;
    }
  // The shared thresholds are not each group's own, but have theirs too.
  EXPECT_TRUE(std::isfinite(f.parm_se[1][8]));
}

// The likelihood-ratio test of shared thresholds: it rejects a real shift
// of one group's thresholds, and keeps roughly to its level without one.
TEST(Groups, TheLikelihoodRatioTestFindsAThresholdShift) {
  const GroupFreedom thresholds{true, false, true, false};
  auto p_value = [&](const std::vector<PatternTable>& tables) {
    const std::vector<RatingModel> groups = groups_of(tables);
    const GroupEstimate shared = fit_groups(groups, kShared, {truth(0.5, 0)}, 0);
    const GroupEstimate own = fit_groups(groups, thresholds, {truth(0.5, 0)}, 0);
    const int df = group_model_dimension(groups, thresholds, own.free) - group_model_dimension(groups, kShared, shared.free);
    EXPECT_EQ(df, 16);
    return chi_square_upper(2 * (own.LL - shared.LL), df);
  };
  EXPECT_LT(p_value(three_groups(0.6)), 1e-3);
  int rejected = 0;
  const int replicates = 20;
  for (int r = 0; r < replicates; ++r) {
    const uint64_t seed = 100 + 3 * static_cast<uint64_t>(r);
    rejected += p_value({draw(truth(0.5, 0), 300, seed), draw(truth(0.3, 0), 250, seed + 1), draw(truth(0.7, 0), 200, seed + 2)}) < 0.05;
  }
  // At a level of 5%, 20 replicates reject 4 or fewer with probability 0.997.
  EXPECT_LE(rejected, 4);
}

}  // namespace
}  // namespace vornfit

// The bootstrap likelihood-ratio test of 1 class against 2 on binary
// ratings, where both fits have references written here: 1 class is the
// independence model, LL = sum over raters and categories of n ln(n / N),
// and 2 classes with thresholds per rater are the unrestricted latent class
// model, fitted by EM.
#include "inference/blrt.h"

#include <cmath>
#include <random>
#include <set>

#include <gtest/gtest.h>

#include "commands/prepare.h"
#include "inference/multi_start.h"
#include "latent_classes.h"

namespace vornfit {
namespace {

// N cases of 5 raters' binary ratings from classes of probabilities `prob`,
// rater i giving category 2 in class c with probability positive[c][i].
PatternTable simulated(int N, uint64_t seed, const std::vector<double>& prob,
                       const std::vector<std::vector<double>>& positive) {
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> u(0, 1);
  std::vector<std::vector<int>> cases;
  for (int n = 0; n < N; ++n) {
    size_t c = 0;
    for (double v = u(gen); c + 1 < prob.size() && v >= prob[c]; v -= prob[c]) ++c;
    std::vector<int> x;
    for (double p : positive[c]) x.push_back(u(gen) < p ? 2 : 1);
    cases.push_back(x);
  }
  return testing::table_of(2, cases);
}

double independence_loglikelihood(const PatternTable& t) {
  double LL = 0;
  const double N = static_cast<double>(t.cases());
  for (int i = 0; i < t.NITEM; ++i)
    for (int j = 1; j <= t.NCAT; ++j)
      if (const double n = static_cast<double>(t.count(i, j)); n > 0) LL += n * std::log(n / N);
  return LL;
}

// The best of 8 starts of `classes` classes with thresholds per rater, as
// prepare and fit make them, and the control file prepared for it.
struct Hypothesis {
  RatingModel model;
  std::vector<double> parm;
  double LL;
  ControlFile control;
};
Hypothesis fitted(int classes, const PatternTable& t) {
  const DataFile d = data_file(t);
  const ControlFile c = prepared_control({classes, ThresholdModel::per_rater, false, false}, t, d.KDATA, "test", "");
  const std::string input = control_text(c);
  const StartsRun run = fit_all(start_jobs(input, read_control("INPUT", input), 0, {8, 0, 1}), {fit_data(t, d.KDATA)}, 1,
                             {0, Method::lbfgs, false});
  const StartFit& w = run.results[static_cast<size_t>(run.winner[0])];
  return {run.models[0], w.parm, w.check.lik.LL, c};
}

BlrtStep step_of(const Hypothesis& null, const Hypothesis& alternative) {
  return {null.model, null.parm, null.LL, alternative.LL, null.control, alternative.control};
}

// Two classes far apart: the observed statistic is 2 (LL_2 - LL_1) of the
// references, hundreds, and no replicate of 1 class comes near it.
TEST(Blrt, TheObservedStatisticIsTwiceTheGainInLogLikelihood) {
  const PatternTable t = simulated(500, 11, {0.4, 0.6}, {{0.15, 0.2, 0.25, 0.1, 0.2}, {0.85, 0.75, 0.8, 0.9, 0.7}});
  testing::LatentClasses em = testing::lca_em(t, 2, 1);
  for (uint64_t seed = 2; seed <= 4; ++seed) {
    const testing::LatentClasses other = testing::lca_em(t, 2, seed);
    if (testing::lca_loglikelihood(t, other) > testing::lca_loglikelihood(t, em)) em = other;
  }
  const double observed = 2 * (testing::lca_loglikelihood(t, em) - independence_loglikelihood(t));
  ASSERT_GT(observed, 100);

  const std::vector<BlrtResult> r = blrt({step_of(fitted(1, t), fitted(2, t))}, {19, 2, 0, 5}, nullptr);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_NEAR(r[0].observed, observed, 1e-6);
  EXPECT_DOUBLE_EQ(r[0].p, 1.0 / 20);
}

// Steps of the same test on the same data, run together, each draw
// replicates of their own: their p-values are those of independent sets of
// replicates, not one set counted again. The data are of 1 class, so the
// observed statistic lies among the replicates' and the count of those at
// or above it varies from set to set. One start each (no perturbed start,
// no seed): a replicate's statistic is then a function of its data alone.
TEST(Blrt, EveryStepDrawsReplicatesOfItsOwn) {
  const PatternTable t = simulated(300, 5, {1}, {{0.3, 0.5, 0.4, 0.6, 0.45}});
  const BlrtStep s = step_of(fitted(1, t), fitted(2, t));
  const std::vector<BlrtResult> r = blrt({s, s, s, s}, {19, 1, 0, 5}, nullptr);
  ASSERT_EQ(r.size(), 4u);
  std::set<double> p;
  for (const BlrtResult& x : r) {
    EXPECT_DOUBLE_EQ(x.observed, r[0].observed);
    p.insert(x.p);
  }
  EXPECT_GT(p.size(), 1u) << "every step's p-value is " << r[0].p;
}

}  // namespace
}  // namespace vornfit

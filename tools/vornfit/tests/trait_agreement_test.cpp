// The latent trait's raters and panels against computations of the test's
// own: the reliability of one rater's EAP score in closed form, of six
// raters' by listing every pattern, and the correlations of the raters'
// impressions with the trait from the variance of the engine's ogives,
// integrated here.
#include "inference/trait_agreement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "model/trait_model.h"
#include "parallel/parallel_fit.h"
#include "run/engine.h"

namespace vornfit {
namespace {

double Phi(double x) { return 0.5 * std::erfc(-x / std::numbers::sqrt2); }
double phi(double x) { return std::exp(-0.5 * x * x) / std::sqrt(2 * std::numbers::pi); }

// The trait model of `raters` raters of `categories` categories at the
// nodes, each possible pattern once among its cases.
RatingModel trait_of(int raters, int categories, const Model& m) {
  PatternTable t;
  t.NITEM = raters;
  t.NCAT = categories;
  std::vector<int> x(static_cast<size_t>(raters), 1);
  for (bool more = true; more;) {
    t.patterns.push_back(x);
    t.freq.push_back(1);
    more = false;
    for (size_t i = 0; i < x.size() && !more; ++i)
      if (++x[i] <= categories) more = true;
      else x[i] = 1;
  }
  return trait_design(fit_data(t, 1).cases, m);
}

// One rater of the normal ogive: its impression y = theta + e is normal of
// variance s^2 = 1 + 1 / alpha^2, E(theta | y) = y / s^2, so the EAP of a
// category (l, u) of y is E(y | l < y < u) / s^2 and
//   var(EAP) = sum_j (phi(l_j / s) - phi(u_j / s))^2 / P_j / s^2.
TEST(TraitPanel, OneRatersReliabilityIsTheClosedForm) {
  const Model m{0, ThresholdModel::per_rater, false, false, true};
  for (double alpha : {0.7, 1.5, 4.0}) {
    const std::vector<double> tau{-2.1, -1.4, -0.8, -0.3, 0.2, 0.7, 1.3, 2.0};
    const RatingModel design = trait_of(1, 9, m);
    std::vector<double> trait{alpha};
    trait.insert(trait.end(), tau.begin(), tau.end());
    const PanelDesign d = trait_agreement(design, at_nodes(trait_rule(), trait)).panel;
    const double s = std::sqrt(1 + 1 / (alpha * alpha));
    double closed = 0;
    for (size_t j = 0; j <= tau.size(); ++j) {
      const double l = j == 0 ? -INFINITY : tau[j - 1] / s, u = j == tau.size() ? INFINITY : tau[j] / s;
      const double gap = (std::isfinite(l) ? phi(l) : 0) - (std::isfinite(u) ? phi(u) : 0);
      closed += gap * gap / (Phi(u) - Phi(l));
    }
    closed /= s * s;
    ASSERT_EQ(d.measure, PanelMeasure::reliability);
    ASSERT_EQ(d.rows.size(), 1u);
    EXPECT_TRUE(d.rows[0].exact);
    // The engine's normal ogive is within 1.2e-7 of the normal's.
    EXPECT_NEAR(d.rows[0].best, closed, 2e-6) << alpha;
    // Many categories come near the impression's own, r^2 = 1 / s^2.
    EXPECT_LT(d.rows[0].best, 1 / (s * s)) << alpha;
    EXPECT_GT(d.rows[0].best, 0.9 / (s * s)) << alpha;
  }
}

// Six raters of five categories: k = 6 is simulated (5^6 patterns), the
// others listed. The simulated reliability against the listing of all
// 15625 patterns by their EAP scores, and every row rising with k.
TEST(TraitPanel, ReliabilityRisesWithTheRatersAndTheSimulatedIsTheListed) {
  const Model m{0, ThresholdModel::per_rater, false, true, true};
  const RatingModel design = trait_of(6, 5, m);
  std::vector<double> trait{0.6, 1.0, 1.4, 2.0, 2.8, 4.0};
  for (int i = 0; i < 6; ++i)
    for (double tau : {-1.2, -0.4, 0.3, 1.1}) trait.push_back(tau + 0.1 * i);
  const std::vector<double> parm = at_nodes(trait_rule(), trait);
  const PanelDesign d = trait_agreement(design, parm, {6, 1, 3}).panel;
  ASSERT_EQ(d.rows.size(), 6u);
  for (size_t k = 1; k < d.rows.size(); ++k) {
    EXPECT_GT(d.rows[k].best, d.rows[k - 1].best) << k;
    EXPECT_GT(d.rows[k].average, d.rows[k - 1].average) << k;
  }
  EXPECT_GT(*d.rows[2].chosen, *d.rows[1].chosen);
  EXPECT_GT(*d.rows[1].chosen, *d.rows[0].chosen);
  // The best single rater is the steepest.
  EXPECT_EQ(d.rows[0].best_raters, std::vector<int>{6});
  EXPECT_DOUBLE_EQ(*d.rows[0].chosen, d.rows[0].best);
  EXPECT_FALSE(d.rows[5].exact);

  const LatentPoints x = trait_points(design, parm);
  const std::vector<double> nodes = trait_rule().nodes;
  double listed = 0;
  for (const std::vector<int>& pattern : design.patterns) {
    double p = 0;
    for (int t = 0; t < x.points(); ++t) {
      double q = x.weight[static_cast<size_t>(t)];
      for (int i = 1; i <= 6; ++i) q *= x.p(i, t, pattern[static_cast<size_t>(i - 1)]);
      p += q;
    }
    const double eap = trait_score(x, nodes, pattern).eap;
    listed += p * eap * eap;
  }
  double variance = 0;
  for (int t = 0; t < x.points(); ++t) variance += x.weight[static_cast<size_t>(t)] * nodes[static_cast<size_t>(t)] * nodes[static_cast<size_t>(t)];
  EXPECT_NEAR(d.rows[5].best, listed / variance, 2e-3);
  EXPECT_NEAR(d.rows[5].average, listed / variance, 2e-3);
}

// var e = integral of u^2 dG(alpha u) for the engine's ogive G, by
// Simpson's rule, and the rater's correlation 1 / sqrt(1 + var e) with its
// standard error by the derivative along alpha, taken here by differences.
TEST(TraitAccuracy, IsTheCorrelationOfTheImpressionByTheOgivesVariance) {
  for (bool logistic : {false, true})
    for (bool equal : {false, true}) {
      const Model m{0, ThresholdModel::bias, equal, logistic, true};
      const RatingModel design = trait_of(3, 3, m);
      FitAnalysis f;
      const std::vector<double> alphas = equal ? std::vector<double>{1.3} : std::vector<double>{0.8, 1.3, 3.0};
      for (size_t a = 0; a < alphas.size(); ++a)
        f.estimates.push_back({{"measurement_error", 0, equal ? 0 : static_cast<int>(a) + 1, 0}, 0, alphas[a],
                               alphas[a], 0.1 * static_cast<double>(a + 1), ""});
      f.estimates.push_back({{"biases", 0, 1, 0}, 0, 0.2, 0.2, 0.05, ""});
      const std::vector<RaterAccuracy> r = trait_accuracy(design, f);
      ASSERT_EQ(r.size(), 3u);
      for (int i = 1; i <= 3; ++i) {
        const size_t a = equal ? 0 : static_cast<size_t>(i - 1);
        const double alpha = alphas[a];
        const auto variance = [&](double al) {
          const double h = 1e-3 / al, reach = 60 / al;
          double v = 0;
          for (double u = -reach; u < reach; u += 2 * h) {
            const auto g = [&](double x) { return x * x * al * vorn::ogive(logistic, al * x).slope; };
            v += h / 3 * (g(u) + 4 * g(u + h) + g(u + 2 * h));
          }
          return v;
        };
        const auto correlation = [&](double al) { return 1 / std::sqrt(1 + variance(al)); };
        EXPECT_EQ(r[static_cast<size_t>(i - 1)].rater, i);
        EXPECT_EQ(r[static_cast<size_t>(i - 1)].measure, kTraitCorrelation);
        EXPECT_NEAR(r[static_cast<size_t>(i - 1)].value, correlation(alpha), 1e-6) << logistic << equal << i;
        const double slope = (correlation(alpha + 1e-4) - correlation(alpha - 1e-4)) / 2e-4;
        EXPECT_NEAR(*r[static_cast<size_t>(i - 1)].se, slope * 0.1 * static_cast<double>(a + 1), 1e-6)
            << logistic << equal << i;
      }
    }
}

}  // namespace
}  // namespace vornfit

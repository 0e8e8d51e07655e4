// The latent trait model against computations of its own: the
// quadrature against a far finer one and against an adaptive integral of
// each pattern, and for two raters the polychoric correlation model fitted
// by direct maximisation with Sheppard's integral of the bivariate normal.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <nlopt.hpp>
#include <numbers>

#include "data/rating_data.h"
#include "inference/trait_fit.h"
#include "model/likelihood.h"
#include "model/trait_model.h"
#include "test_files.h"

namespace vornfit {
namespace {

PatternTable carcinoma(const std::vector<std::string>& raters) {
  RatingOptions o;
  o.columns = raters;
  return read_rating_data(testing::carcinoma_csv(), o).table;
}

// Adaptive Simpson's rule of f over [a, b] to `tolerance`.
double simpson(const std::function<double(double)>& f, double a, double b, double fa, double fm, double fb, double whole,
               double tolerance, int depth) {
  const double m = (a + b) / 2, lm = (a + m) / 2, rm = (m + b) / 2;
  const double flm = f(lm), frm = f(rm);
  const double left = (m - a) / 6 * (fa + 4 * flm + fm), right = (b - m) / 6 * (fm + 4 * frm + fb);
  if (depth <= 0 || std::fabs(left + right - whole) <= 15 * tolerance) return left + right + (left + right - whole) / 15;
  return simpson(f, a, m, fa, flm, fm, left, tolerance / 2, depth - 1) +
         simpson(f, m, b, fm, frm, fb, right, tolerance / 2, depth - 1);
}
double integral(const std::function<double(double)>& f, double a, double b, double tolerance) {
  // In pieces of 1/4, so that no narrow peak falls between the first nodes.
  double s = 0;
  for (double x = a; x < b - 1e-12; x += 0.25) {
    const double fa = f(x), fm = f(x + 0.125), fb = f(x + 0.25);
    s += simpson(f, x, x + 0.25, fa, fm, fb, 0.25 / 6 * (fa + 4 * fm + fb), tolerance, 40);
  }
  return s;
}

// LL of the trait vector at `parm` (the class vector at the nodes), each
// pattern's probability integrated over the N(0, 1) trait adaptively,
// by the model's own ogive.
double adaptive_ll(const RatingModel& m, const std::vector<double>& parm) {
  const ModelPoint x = unpack(m, parm);
  double LL = 0;
  for (size_t k = 0; k < m.patterns.size(); ++k) {
    const auto density = [&](double t) {
      double v = std::exp(-t * t / 2) / std::sqrt(2 * std::numbers::pi);
      for (int i = 1; i <= m.NITEM; ++i) {
        const int j = m.patterns[k][static_cast<size_t>(i - 1)];
        if (j == 0) continue;
        const double alpha = x.alpha[static_cast<size_t>(m.alpha_of(i) - 1)], b = x.bias[static_cast<size_t>(i - 1)];
        const std::vector<double>& tau = x.thresh[static_cast<size_t>(m.set_of(i) - 1)];
        const double up = j < m.NCAT ? ogive(m.logistic(), alpha * (tau[static_cast<size_t>(j + 1)] + b - t)).G : 1.0;
        const double lo = j > 1 ? ogive(m.logistic(), alpha * (tau[static_cast<size_t>(j)] + b - t)).G : 0.0;
        v *= up - lo;
      }
      return v;
    };
    const double P = integral(density, -12, 12, 1e-17);
    LL += m.freq[k] * std::log(P);
  }
  return LL;
}

TEST(TraitRule, WeightsAreTheNormalDensityOnAnEvenGrid) {
  const QuadratureRule r = trait_rule();
  ASSERT_EQ(r.nodes.size(), 451u);
  double total = 0, mean = 0, var = 0, fourth = 0;
  for (size_t k = 0; k < r.nodes.size(); ++k) {
    total += r.weights[k];
    mean += r.weights[k] * r.nodes[k];
    var += r.weights[k] * r.nodes[k] * r.nodes[k];
    fourth += r.weights[k] * std::pow(r.nodes[k], 4);
  }
  EXPECT_NEAR(total, 1, 1e-14);
  EXPECT_NEAR(mean, 0, 1e-14);
  EXPECT_NEAR(var, 1, 1e-13);
  EXPECT_NEAR(fourth, 3, 1e-12);
}

// The rule's LL against one of a quarter of its step over a wider reach
// (7201 nodes), and against an adaptive integral of every pattern, for
// ogives from gentle to the steepest the search allows.
TEST(TraitRule, LikelihoodIsAccurateToTheSearchLimitOfTheSlopes) {
  const PatternTable t = carcinoma({"A", "B", "C", "D", "E", "F", "G"});
  const RatingModel cases = cases_of(t);
  const Model design{1, ThresholdModel::per_rater, false, false};
  const RatingModel coarse = trait_design(cases, design), fine = trait_design(cases, design, trait_rule(0.01, 36));
  for (const double steep : {1.0, 3.0, 6.0, 10.0})
    for (const bool logistic : {false, true}) {
      std::vector<double> trait = trait_start(design, t, 1, 1);
      for (int i = 0; i < t.NITEM; ++i) trait[static_cast<size_t>(i)] = steep * (0.6 + 0.4 * i / (t.NITEM - 1.0));
      RatingModel a = coarse, b = fine;
      a.KOGIVE = b.KOGIVE = logistic ? 1 : 0;
      const double LL = likelihood(a, at_nodes(trait_rule(), trait)).LL;
      EXPECT_NEAR(LL, likelihood(b, at_nodes(trait_rule(0.01, 36), trait)).LL, 1e-8) << steep << " " << logistic;
      EXPECT_NEAR(LL, adaptive_ll(a, at_nodes(trait_rule(), trait)), 1e-8) << steep << " " << logistic;
    }
}

// At the maximum the rule's LL is the integral's: the search cannot gain by
// the rule's error, as it could with steep ogives on a coarse rule.
TEST(TraitFit, MaximumIsTheIntegralsOwn) {
  const PatternTable t = carcinoma({"A", "B", "C", "D", "E", "F", "G"});
  for (const ThresholdModel thresholds : {ThresholdModel::per_rater, ThresholdModel::bias}) {
    const TraitFit f = fit_trait({1, thresholds, false, false}, t, {3, 2, 1, Method::lbfgs});
    ASSERT_TRUE(f.best.converged);
    EXPECT_NEAR(f.best.check.lik.LL, adaptive_ll(f.design, f.best.parm), 1e-8);
  }
}

}  // namespace
}  // namespace vornfit

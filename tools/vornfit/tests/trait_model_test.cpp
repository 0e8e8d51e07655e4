// The latent trait model against computations of its own: the
// quadrature against a far finer one and against an adaptive integral of
// each pattern, and for two raters the polychoric correlation model fitted
// by direct maximisation with Sheppard's integral of the bivariate normal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <nlopt.hpp>
#include <numbers>
#include <random>

#include "data/rating_data.h"
#include "estimation/gradient_fit.h"
#include "estimation/start_values.h"
#include "inference/standard_errors.h"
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
double pieces(const std::function<double(double)>& f, double a, double b, double tolerance) {
  // In pieces of 1/8, so that no narrow peak falls between the first nodes.
  double s = 0;
  for (double x = a; x < b - 1e-12; x += 0.125) {
    const double fa = f(x), fm = f(x + 0.0625), fb = f(x + 0.125);
    s += simpson(f, x, x + 0.125, fa, fm, fb, 0.125 / 6 * (fa + 4 * fm + fb), tolerance, 30);
  }
  return s;
}
// To 1e-12 of `scale`, or of the integral itself, however small it is, of
// a positive f: far below the 1e-8 of the LL asked of the rule, over
// thousands of cases.
double integral(const std::function<double(double)>& f, double a, double b, double scale = 0) {
  if (scale == 0)  // the composite Simpson's rule of step 1/1000
    for (double x = a; x < b - 1e-12; x += 0.002) scale += 0.002 / 6 * (f(x) + 4 * f(x + 0.001) + f(x + 0.002));
  return pieces(f, a, b, 1e-12 * scale / 192);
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
    const double P = integral(density, -12, 12);
    LL += m.freq[k] * std::log(P);
  }
  return LL;
}

TEST(TraitRule, WeightsAreTheNormalDensityOnAnEvenGrid) {
  const QuadratureRule r = trait_rule();
  ASSERT_EQ(r.nodes.size(), 601u);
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

// The LL the rule must reach: 1e-8 with the smooth logistic ogive; with the
// engine's normal ogive, whose step of 5.2e-8 at its centre no fixed rule
// integrates exactly, 3e-9 per case (three times the most it was seen to
// cost, at any step from 0.04 down).
double rule_tolerance(bool logistic, const PatternTable& t) { return logistic ? 1e-8 : 3e-9 * static_cast<double>(t.cases()); }

// A fit of the trait model at the nodes `m` from start 1 of `design`, the
// fit alone.
GradientEstimate fit_from_start(const RatingModel& m, const Model& design, const PatternTable& t) {
  return fit_by_gradient(m, at_nodes(trait_rule(), trait_start(design, t, 1, 1)), kTraitEvaluations);
}

// A panel rated from a trait: `raters` raters of alpha rising evenly from 1
// to 10, each cutting its latent impression (the trait plus normal error of
// SD 1 / alpha) at 4 thresholds spread over -1.2 .. 1.2 and moved by up to
// 0.1 per rater.
PatternTable steep_panel(int cases, int raters, uint64_t seed) {
  constexpr int kCategories = 5;
  std::mt19937_64 gen(seed);
  std::normal_distribution<double> normal(0, 1);
  std::map<std::vector<int>, long> count;
  for (int n = 0; n < cases; ++n) {
    const double trait = normal(gen);
    std::vector<int> x;
    for (int i = 0; i < raters; ++i) {
      const double y = trait + normal(gen) / (1 + 9.0 * i / (raters - 1));
      int j = 1;
      while (j < kCategories && y > -1.8 + 0.6 * j + 0.1 * (i % 3 - 1)) ++j;
      x.push_back(j);
    }
    ++count[x];
  }
  PatternTable t{raters, kCategories, {}, {}};
  for (const auto& [x, n] : count) {
    t.patterns.push_back(x);
    t.freq.push_back(n);
  }
  return t;
}

// The rule's LL against one of a twelfth of its step (7201 nodes) where a
// fit of realistic data goes, up to the search limit alpha 10: at the fits
// of carcinoma's 7 raters and of panels rated from a trait of alphas 1 to
// 10, of 20 raters and of 5000 cases, each fit's alphas scaled so that the
// steepest is 10 (the panels' fits are there already). A rule of step 0.04
// errs by 1.2e-8 on the panel of 20 raters.
TEST(TraitRule, LikelihoodIsAccurateUpToTheSteepestOgive) {
  const QuadratureRule fine = trait_rule(0.0025, kTraitReach);
  for (const PatternTable& t :
       {carcinoma({"A", "B", "C", "D", "E", "F", "G"}), steep_panel(500, 20, 5), steep_panel(5000, 7, 6)})
    for (const bool logistic : {false, true}) {
      const Model design{1, ThresholdModel::per_rater, false, logistic};
      const RatingModel cases = cases_of(t), m = trait_design(cases, design);
      std::vector<double> trait = trait_parameters(m, fit_from_start(m, design, t).parm);
      const double top = *std::max_element(trait.begin(), trait.begin() + t.NITEM);
      for (int i = 0; i < t.NITEM; ++i) trait[static_cast<size_t>(i)] *= 10 / top;
      const double LL = likelihood(m, at_nodes(trait_rule(), trait)).LL;
      EXPECT_NEAR(LL, likelihood(trait_design(cases, design, fine), at_nodes(fine, trait)).LL, rule_tolerance(logistic, t))
          << t.NITEM << " raters, " << t.cases() << " cases, logistic " << logistic;
    }
}

// The rule's LL against one of a third of its step over a wider reach
// (7201 nodes) at carcinoma's start values, with gentle to steep alphas.
TEST(TraitRule, LikelihoodIsAccurateForGentleAndSteepOgives) {
  const PatternTable t = carcinoma({"A", "B", "C", "D", "E", "F", "G"});
  const RatingModel cases = cases_of(t);
  struct Case {
    double steep;
    bool logistic;
  };
  for (const Case& k : {Case{1, false}, Case{3, false}, Case{1, true}, Case{3, true}, Case{6, true}}) {
    const Model design{1, ThresholdModel::per_rater, false, k.logistic};
    const RatingModel coarse = trait_design(cases, design), fine = trait_design(cases, design, trait_rule(0.01, 36));
    std::vector<double> trait = trait_start(design, t, 1, 1);
    for (int i = 0; i < t.NITEM; ++i) trait[static_cast<size_t>(i)] = k.steep * (0.6 + 0.4 * i / (t.NITEM - 1.0));
    const double LL = likelihood(coarse, at_nodes(trait_rule(), trait)).LL;
    EXPECT_NEAR(LL, likelihood(fine, at_nodes(trait_rule(0.01, 36), trait)).LL, rule_tolerance(k.logistic, t))
        << k.steep << k.logistic;
  }
}

// The analytic gradient against central differences of the LL near fits
// whose steepest alphas (8 to 10) round ratings to probability 0 at the
// outer nodes, which then add nothing to the LL nor to its slope.
TEST(TraitRule, GradientIsTheLikelihoodsSlope) {
  const PatternTable t = carcinoma({"A", "B", "C", "D", "E", "F", "G"});
  for (const bool logistic : {false, true}) {
    const Model design{1, ThresholdModel::per_rater, false, logistic};
    const RatingModel m = trait_design(cases_of(t), design);
    // Away from the maximum, where the slope is not 0: alphas 5% steeper,
    // thresholds 0.02 up.
    std::vector<double> trait = trait_parameters(m, fit_from_start(m, design, t).parm);
    for (size_t k = 0; k < trait.size(); ++k) trait[k] = k < static_cast<size_t>(t.NITEM) ? trait[k] * 1.05 : trait[k] + 0.02;
    const std::vector<double> parm = at_nodes(trait_rule(), trait);
    std::vector<double> gradient;
    LikelihoodKernel(m).value_and_gradient(parm, gradient);
    for (int K : m.free_parameters()) {
      constexpr double h = 1e-6;
      std::vector<double> up = parm, down = parm;
      up[static_cast<size_t>(K - 1)] += h;
      down[static_cast<size_t>(K - 1)] -= h;
      const double slope = (likelihood(m, up).LL - likelihood(m, down).LL) / (2 * h);
      EXPECT_NEAR(gradient[static_cast<size_t>(K - 1)], slope, 1e-5 * std::fmax(1, std::fabs(slope))) << K << " logistic " << logistic;
    }
  }
}

// At the maximum the rule's LL is the integral's: the search cannot gain by
// the rule's error, as it could with steep ogives on a coarse rule.
TEST(TraitFit, MaximumIsTheIntegralsOwn) {
  const PatternTable t = carcinoma({"A", "B", "C", "D", "E", "F", "G"});
  for (const bool logistic : {false, true})
    for (const ThresholdModel thresholds : {ThresholdModel::per_rater, ThresholdModel::bias}) {
      const Model design{1, thresholds, false, logistic};
      const RatingModel m = trait_design(cases_of(t), design);
      const GradientEstimate g = fit_from_start(m, design, t);
      ASSERT_TRUE(g.converged);
      EXPECT_NEAR(likelihood(m, g.parm).LL, adaptive_ll(m, g.parm), rule_tolerance(logistic, t))
          << static_cast<int>(thresholds) << logistic;
    }
}

// Phi2(h, k; rho) by Sheppard's formula: Phi(h) Phi(k) plus the integral of
// exp(-(h^2 + k^2 - 2 h k sin t) / (2 cos^2 t)) / (2 pi) over t from 0 to
// asin rho, by the adaptive Simpson's rule.
double normal_cdf(double x) { return 0.5 * std::erfc(-x / std::numbers::sqrt2); }
double bivariate_normal(double h, double k, double rho) {
  if (h == -INFINITY || k == -INFINITY) return 0;
  if (h == INFINITY) return normal_cdf(k);
  if (k == INFINITY) return normal_cdf(h);
  const auto f = [&](double t) {
    const double c = std::cos(t);
    return std::exp(-(h * h + k * k - 2 * h * k * std::sin(t)) / (2 * c * c)) / (2 * std::numbers::pi);
  };
  const double b = std::asin(rho), fm = f(b / 2), fa = f(0), fb = f(b);
  return normal_cdf(h) * normal_cdf(k) + simpson(f, 0, b, fa, fm, fb, b / 6 * (fa + 4 * fm + fb), 1e-16, 40);
}

// The polychoric correlation model of two raters' table, maximised
// directly: thresholds as a first one and log increments, rho as tanh.
struct Polychoric {
  double LL, rho;
};
Polychoric polychoric_fit(const PatternTable& t) {
  const int J = t.NCAT;
  auto cuts = [&](const double* y) {
    std::vector<double> c{-INFINITY, y[0]};
    for (int j = 1; j < J - 1; ++j) c.push_back(c.back() + std::exp(y[j]));
    c.push_back(INFINITY);
    return c;
  };
  auto ll = [&](const std::vector<double>& y) {
    const std::vector<double> a = cuts(y.data()), b = cuts(y.data() + J - 1);
    const double rho = std::tanh(y.back());
    double LL = 0;
    for (size_t k = 0; k < t.patterns.size(); ++k) {
      const size_t i = static_cast<size_t>(t.patterns[k][0]), j = static_cast<size_t>(t.patterns[k][1]);
      const double P = bivariate_normal(a[i], b[j], rho) - bivariate_normal(a[i - 1], b[j], rho) -
                       bivariate_normal(a[i], b[j - 1], rho) + bivariate_normal(a[i - 1], b[j - 1], rho);
      LL += static_cast<double>(t.freq[k]) * std::log(P);
    }
    return LL;
  };
  // Start: each rater's marginal quantiles, rho 0.5.
  std::vector<double> y;
  for (int r = 0; r < 2; ++r) {
    double below = 0, last = 0;
    for (int j = 1; j < J; ++j) {
      below += static_cast<double>(t.count(r, j)) / static_cast<double>(t.cases());
      const double q = normal_quantile(std::fmin(std::fmax(below, 0.01), 0.99));
      y.push_back(j == 1 ? q : std::log(std::fmax(q - last, 0.05)));
      last = q;
    }
  }
  y.push_back(std::atanh(0.5));
  nlopt::opt opt(nlopt::LN_BOBYQA, static_cast<unsigned>(y.size()));
  using Data = decltype(ll);
  opt.set_max_objective([](const std::vector<double>& x, std::vector<double>&, void* d) { return (*static_cast<Data*>(d))(x); }, &ll);
  opt.set_xtol_abs(1e-11);
  opt.set_maxeval(200000);
  double best = 0;
  opt.optimize(y, best);
  return {best, std::tanh(y.back())};
}

// Two raters with one measurement error: the trait model is the polychoric
// correlation model of their table, rho = 1 / (1 + 1 / alpha^2).
TEST(TraitFit, TwoRatersAreThePolychoricCorrelationModel) {
  for (const auto& pair : std::vector<std::vector<std::string>>{{"A", "B"}, {"C", "E"}}) {
    const PatternTable t = carcinoma(pair);
    const TraitFit f = fit_trait({1, ThresholdModel::per_rater, true, false}, t, {3, 2, 1, Method::lbfgs});
    const Polychoric p = polychoric_fit(t);
    const double alpha = f.best.parm[static_cast<size_t>(f.design.errors())];
    // The engine's ogive is within 1.2e-7 of the normal distribution function.
    EXPECT_NEAR(f.best.check.lik.LL, p.LL, 1e-4) << pair[0] << pair[1];
    EXPECT_NEAR(impression_correlation(false, alpha, alpha), p.rho, 1e-4) << pair[0] << pair[1];
    EXPECT_EQ(f.fit.ic.parameters, 2 * (t.NCAT - 1) + 1);
  }
}

// A case's trait score: the posterior mean and SD of the trait by the
// adaptive integral of the pattern's density, for a complete pattern and
// for one with missing ratings.
TEST(TraitScore, IsThePosteriorMeanAndSD) {
  const PatternTable t = carcinoma({"A", "B", "C", "D", "E", "F", "G"});
  const Model design{1, ThresholdModel::bias, false, true};
  const RatingModel m = trait_design(cases_of(t), design);
  const std::vector<double> parm = at_nodes(trait_rule(), trait_start(design, t, 1, 2));
  const ModelPoint x = unpack(m, parm);
  for (const std::vector<int>& pattern : {std::vector<int>{1, 2, 2, 1, 3, 2, 1}, std::vector<int>{0, 4, 0, 3, 4, 0, 4}}) {
    double P = 0;
    const auto moment = [&](int power) {
      return integral([&](double th) {
        double v = std::exp(-th * th / 2) * std::pow(th, power);
        for (int i = 1; i <= m.NITEM; ++i) {
          const int j = pattern[static_cast<size_t>(i - 1)];
          if (j == 0) continue;
          const double alpha = x.alpha[static_cast<size_t>(i - 1)], b = x.bias[static_cast<size_t>(i - 1)];
          const std::vector<double>& tau = x.thresh[0];
          const double up = j < m.NCAT ? ogive(true, alpha * (tau[static_cast<size_t>(j + 1)] + b - th)).G : 1.0;
          const double lo = j > 1 ? ogive(true, alpha * (tau[static_cast<size_t>(j)] + b - th)).G : 0.0;
          v *= up - lo;
        }
        return v;
      }, -12, 12, P);
    };
    P = moment(0);
    const double mean = moment(1) / P, sd = std::sqrt(moment(2) / P - mean * mean);
    const TraitScore s = trait_score(trait_points(m, parm), trait_rule().nodes, pattern);
    EXPECT_NEAR(s.eap, mean, 1e-8);
    EXPECT_NEAR(s.sd, sd, 1e-8);
  }
}

// Two raters with an error each: the trait fixes the unit, but the table
// sees only the product (1 + 1 / alpha_1^2)(1 + 1 / alpha_2^2), so one
// direction is not identified and neither alpha has a standard error; the
// thresholds' directions are seen (their SEs stand).
TEST(TraitFit, TwoRatersOfTheirOwnErrorLeaveOneDirectionUnidentified) {
  const PatternTable t = carcinoma({"A", "B"});
  const TraitFit f = fit_trait({1, ThresholdModel::per_rater, false, false}, t, {2, 2, 1, Method::lbfgs});
  EXPECT_EQ(f.fit.ic.parameters, 2 * (t.NCAT - 1) + 1);
  for (const ReportedEstimate& e : f.fit.estimates)
    if (e.quantity.block == "measurement_error") {
      EXPECT_FALSE(e.se.has_value());
      EXPECT_EQ(e.se_note, kNotIdentified);
    }
}

}  // namespace
}  // namespace vornfit

// The gradient fitter's ordered thresholds and fixed gauge, held against
// computations written here: the closed-form maximum of the independence
// model, the fitter as it was (raw thresholds, the gauge wherever the
// search takes it) and the canonical scale of model/canonical.h.
#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include <gtest/gtest.h>
#include <nlopt.hpp>

#include "data/rating_data.h"
#include "estimation/fit_check.h"
#include "estimation/gradient_fit.h"
#include "inference/multi_start.h"
#include "estimation/perturbation.h"
#include "estimation/prepared_control.h"
#include "estimation/search_space.h"
#include "model/canonical.h"
#include "model/likelihood.h"
#include "run/engine.h"
#include "test_files.h"

namespace vornfit {
namespace {

// The fitter as it was: L-BFGS on the engine's vector itself, within the
// engine's box, from the start as given.
std::vector<double> unordered_fit(const RatingModel& m, const std::vector<double>& start) {
  struct Problem {
    const RatingModel& m;
    std::vector<int> free;
    std::vector<double> parm, g;
  } p{m, m.free_parameters(), start, {}};
  std::vector<double> x, lo, hi;
  for (int K : p.free) {
    const auto [l, h] = search_limits(m, K);
    lo.push_back(l), hi.push_back(h);
    x.push_back(std::clamp(start[static_cast<size_t>(K - 1)], l, h));
  }
  nlopt::opt opt(nlopt::LD_LBFGS, static_cast<unsigned>(x.size()));
  opt.set_lower_bounds(lo);
  opt.set_upper_bounds(hi);
  opt.set_min_objective(
      [](const std::vector<double>& y, std::vector<double>& grad, void* data) {
        Problem& q = *static_cast<Problem*>(data);
        for (size_t k = 0; k < y.size(); ++k) q.parm[static_cast<size_t>(q.free[k] - 1)] = y[k];
        const double LL = loglikelihood_and_gradient(q.m, q.parm, q.g);
        if (!std::isfinite(LL)) return std::fill(grad.begin(), grad.end(), 0.0), 1e300;
        for (size_t k = 0; k < grad.size(); ++k) grad[k] = -q.g[static_cast<size_t>(q.free[k] - 1)] / q.m.N;
        return -LL / q.m.N;
      },
      &p);
  opt.set_ftol_rel(1e-12);
  opt.set_xtol_rel(1e-10);
  opt.set_maxeval(100000);
  double value = 0;
  try {
    opt.optimize(x, value);
  } catch (const std::runtime_error&) {
  }
  for (size_t k = 0; k < x.size(); ++k) p.parm[static_cast<size_t>(p.free[k] - 1)] = x[k];
  return p.parm;
}

RatingModel model_for(const Model& model, const PatternTable& t) { return with_design(cases_of(t), switches_of(model)); }

// The prepared start and 7 perturbed ones, as fit makes them.
std::vector<std::vector<double>> starts_for(const Model& model, const PatternTable& t) {
  const ControlFile c = prepared_control(model, t, data_file(t).KDATA, "test", "");
  std::vector<std::vector<double>> starts{c.start};
  for (int k = 2; k <= 8; ++k) starts.push_back(perturbed_start(c, 1, k));
  return starts;
}

double least_rating_probability(const RatingModel& m, const std::vector<double>& parm) {
  const RatingProbabilities r(m, parm, false);
  double least = 1;
  for (int i = 1; i <= m.NITEM; ++i)
    for (int c = 1; c <= m.NCLASS; ++c)
      for (int j = 1; j <= m.NCAT; ++j) least = std::fmin(least, r.p(i, c, j));
  return least;
}

// Rater B never says 2 of the 4 categories (its column: 1, 3, 4 only).
PatternTable unused_category() {
  PatternTable t{2, 4, {}, {}};
  const long n[4][4] = {{9, 0, 4, 1}, {6, 0, 7, 3}, {2, 0, 8, 6}, {1, 0, 3, 11}};
  for (int a = 1; a <= 4; ++a)
    for (int b = 1; b <= 4; ++b)
      if (n[a - 1][b - 1] > 0) t.patterns.push_back({a, b}), t.freq.push_back(n[a - 1][b - 1]);
  return t;
}

// The independence model's maximum: each rater's marginal proportions.
double independence_maximum(const PatternTable& t) {
  double LL = 0;
  for (int i = 0; i < t.NITEM; ++i)
    for (int j = 1; j <= t.NCAT; ++j)
      if (const double n = static_cast<double>(t.count(i, j)); n > 0) LL += n * std::log(n / t.cases());
  return LL;
}

TEST(OrderedFit, AnUnusedCategoryIsABoundaryEstimateNeverANegativeProbability) {
  const PatternTable t = unused_category();
  const double closed_form = independence_maximum(t);

  const Model one{1, ThresholdModel::per_rater, false, false};
  const RatingModel m1 = model_for(one, t);
  const std::vector<double> old = unordered_fit(m1, starts_for(one, t)[1]);
  ASSERT_LT(least_rating_probability(m1, old), 0) << "the fixture no longer shows the fault";

  for (int classes = 1; classes <= 3; ++classes) {
    const Model model{classes, ThresholdModel::per_rater, false, false};
    const RatingModel m = model_for(model, t);
    const std::vector<std::vector<double>> starts = starts_for(model, t);
    for (size_t s = 0; s < starts.size(); ++s) {
      const GradientEstimate f = fit_by_gradient(m, starts[s], 100000);
      const std::string at = std::to_string(classes) + " classes, start " + std::to_string(s + 1);
      EXPECT_GE(least_rating_probability(m, f.parm), 0) << at;
      // Rater B's category 2 lies between its thresholds 2 and 3.
      const ModelPoint x = unpack(m, f.parm);
      EXPECT_EQ(x.thresh[1][3], x.thresh[1][2]) << at;
      if (classes == 1) {
        EXPECT_NEAR(likelihood(m, f.parm).LL, closed_form, 1e-8) << at;
      }
    }
  }
}

// Through the whole fit, by either method, the chosen fit of the same data
// carries no negative probability, the 1-class fit is the marginal
// proportions, and the unused category is a boundary estimate; both
// methods count the same parameters.
TEST(OrderedFit, NoChosenFitOfEitherMethodCarriesANegativeProbability) {
  const PatternTable t = unused_category();
  const double closed_form = independence_maximum(t);
  for (int classes = 1; classes <= 3; ++classes) {
    int parameters = -1;
    for (Method method : {Method::lbfgs, Method::stepit}) {
      const ChosenFit f = fit_patterns({classes}, t, {4, 1, 1, method}, nullptr);
      const std::string at = std::to_string(classes) + " classes, " + method_name(method);
      for (const ResponseProbability& r : f.fit.responses) EXPECT_GE(r.probability, 0) << at;
      EXPECT_TRUE(f.fit.check.has(kBoundary)) << at << ": " << flag_text(f.fit.check.flags);
      if (classes == 1) {
        EXPECT_NEAR(f.fit.check.lik.LL, closed_form, 1e-6) << at;
      }
      if (parameters >= 0) {
        EXPECT_EQ(f.fit.ic.parameters, parameters) << at;
      }
      parameters = f.fit.ic.parameters;
    }
  }
}

// Where the fitter as it was ends properly on the carcinoma ratings, the
// ordered one ends at least as high.
TEST(OrderedFit, ReachesTheLikelihoodOfTheUnorderedFitOnCarcinoma) {
  const PatternTable t = read_rating_data(testing::carcinoma_csv(), {{"A", "B", "C", "D", "E", "F", "G"}, {}}).table;
  for (int classes = 1; classes <= 3; ++classes)
    for (ThresholdModel thresholds : {ThresholdModel::per_rater, ThresholdModel::bias, ThresholdModel::identical}) {
      const Model model{classes, thresholds, false, false};
      const RatingModel m = model_for(model, t);
      double old_best = -HUGE_VAL, new_best = -HUGE_VAL;
      for (const std::vector<double>& start : starts_for(model, t)) {
        const std::vector<double> old = unordered_fit(m, start);
        if (check_fit(m, old, true).proper()) old_best = std::fmax(old_best, likelihood(m, old).LL);
        new_best = std::fmax(new_best, likelihood(m, fit_by_gradient(m, start, 100000).parm).LL);
      }
      EXPECT_GE(new_best, old_best - 1e-7) << classes << " classes, " << threshold_name(thresholds);
    }
}

// 20 raters and 300 cases from 2 classes far apart (locations -1 and 1,
// alphas 0.5 to 2), by the model's own probabilities written out here. The
// ratings are binary-ish: 1 or 3, with 2 for 3% of the upper ones.
PatternTable two_separate_classes() {
  std::mt19937_64 gen(2);
  std::uniform_real_distribution<double> u(0, 1);
  PatternCounter counter;
  for (int n = 0; n < 300; ++n) {
    const double lambda = u(gen) < 0.4 ? -1.0 : 1.0;
    std::vector<int> pattern;
    for (int i = 0; i < 20; ++i) {
      const double tau = -0.5 + i / 19.0, alpha = 0.5 + 1.5 * (7 * i % 20) / 20.0;
      pattern.push_back(u(gen) < 0.5 * std::erfc(-(tau - lambda) * alpha / std::sqrt(2.0)) ? 1 : 3);
      if (pattern.back() == 3 && u(gen) < 0.03) pattern.back() = 2;
    }
    counter.add(pattern);
  }
  return std::move(counter).table(20, 3);
}

// Whether v is on a limit of parameter K (a location or alpha), or beyond it.
bool on_limit(const RatingModel& m, int K, double v) {
  const vorn::SearchBounds& b = vorn::kSearchBounds;
  switch (m.block_of(K)) {
    case Block::location: return std::fabs(v) >= b.location * (1 - 1e-9);
    case Block::error: return v <= b.least_error * (1 + 1e-9) || v >= b.error * (1 - 1e-9);
    default: return false;
  }
}

TEST(OrderedFit, NoLimitHoldsAParameterWhoseCanonicalValueIsWithinIt) {
  const PatternTable t = two_separate_classes();
  const Model model{2, ThresholdModel::per_rater, false, false};
  const RatingModel m = model_for(model, t);
  int old_on_limits = 0;
  for (const std::vector<double>& start : starts_for(model, t)) {
    const std::vector<double> old = unordered_fit(m, start);
    for (int K = 1; K <= m.NPARM; ++K) old_on_limits += on_limit(m, K, old[static_cast<size_t>(K - 1)]);
    const GradientEstimate f = fit_by_gradient(m, start, 100000);
    const ModelPoint x = unpack(m, f.parm);
    // Thresholds per rater: the canonical values are in the vector's order.
    const std::vector<double> canonical = canonical_values(m, x, {1, 2});
    bool canonical_within = true;
    for (int K = 1; K <= m.NPARM; ++K) {
      const double v = canonical[static_cast<size_t>(K - 1)];
      canonical_within = canonical_within && !on_limit(m, K, v);
      if (on_limit(m, K, f.parm[static_cast<size_t>(K - 1)])) {
        EXPECT_TRUE(on_limit(m, K, v)) << "parameter " << K << ", canonically " << v;
      }
    }
    EXPECT_NEAR(f.parm[2] + f.parm[3], 1, 1e-15) << "the class weights";
    if (!canonical_within) continue;
    // Within the limits, the fit is on the canonical scale itself.
    EXPECT_NEAR(location_mean(x), 0, 1e-12);
    EXPECT_NEAR(location_spread(x), 1, 1e-12);
  }
  ASSERT_GT(old_on_limits, 0) << "the fixture no longer shows the fault";
}

// The slope the search follows in its own coordinates (first threshold
// and increments) is that of the likelihood, by central differences; a set
// with a threshold held fixed is searched on its thresholds themselves.
TEST(OrderedFit, TheSearchFollowsTheLikelihoodsSlopeInItsCoordinates) {
  const PatternTable t = unused_category();
  for (const std::vector<int>& fixed : {std::vector<int>{}, std::vector<int>{8}}) {
    RatingModel m = model_for({2, ThresholdModel::per_rater, false, false}, t);
    m.held_fixed = fixed;
    const std::vector<double> parm{-0.6, 0.8, 1.2, 0.7, 0.9, 1.3, -0.9, 0.1, 0.4, -0.5, 0.3, 0.35};
    const SearchSpace space(m);
    // Rater A's first threshold, then its increment or (K = 8 held) its third.
    EXPECT_EQ(space.lower()[6], -HUGE_VAL);
    EXPECT_EQ(space.lower()[7], fixed.empty() ? 0.0 : -HUGE_VAL);
    auto at = [&](std::vector<double> y) {
      std::vector<double> p = parm;
      space.to_parameters(y, p);
      return likelihood(m, p).LL;
    };
    const std::vector<double> y = space.coordinates(parm);
    std::vector<double> slope(y.size());
    space.to_coordinates(loglikelihood_gradient(m, parm), slope);
    for (size_t q = 0; q < y.size(); ++q) {
      std::vector<double> up = y, down = y;
      up[q] += 1e-6, down[q] -= 1e-6;
      EXPECT_NEAR(slope[q], (at(up) - at(down)) / 2e-6, 1e-5) << "coordinate " << q;
    }
  }
}

}  // namespace
}  // namespace vornfit

// Fits at the edges of the parameter space, held against computations of
// their own: the dichotomised carcinoma ratings with 2 classes, which put
// rating probabilities at 0 and 1, against the unrestricted latent class
// model fitted by EM with those probabilities held at their limits; and
// one-class data fitted with more classes, which collapse.
#include <cmath>
#include <string>
#include <vector>

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include "data/rating_data.h"
#include "inference/multi_start.h"
#include "latent_classes.h"
#include "model/identification.h"
#include "test_files.h"

namespace vornfit {
namespace {

PatternTable dichotomised_carcinoma() {
  return read_rating_data(testing::fixture("carcinoma_dichotomised.csv"), {{"A", "B", "C", "D", "E", "F", "G"}, {"neg", "pos"}})
      .table;
}

const ReportedEstimate& estimate_named(const FitAnalysis& f, const std::string& block, int k) {
  int seen = 0;
  for (const ReportedEstimate& e : f.estimates)
    if (e.quantity.block == block && seen++ == k) return e;
  throw std::logic_error("no such estimate");
}

// The latent class model's parameters that are not at a limit: the first
// class probability, then every P(category 2 | class, rater) strictly
// between kAtLimit and 1 - kAtLimit. The others are held where they are.
constexpr double kAtLimit = 1e-6;
struct FreeParameters {
  testing::LatentClasses at;
  std::vector<std::pair<size_t, size_t>> theta;  // (class, rater) of each free probability

  std::vector<double> values() const {
    std::vector<double> v{at.prob[0]};
    for (const auto& [c, i] : theta) v.push_back(at.theta[c][i]);
    return v;
  }
  testing::LatentClasses with(const std::vector<double>& v) const {
    testing::LatentClasses m = at;
    m.prob = {v[0], 1 - v[0]};
    for (size_t k = 0; k < theta.size(); ++k) m.theta[theta[k].first][theta[k].second] = v[k + 1];
    return m;
  }
};

// -d2 LL by central differences with step h of every free parameter.
Eigen::MatrixXd observed_information(const PatternTable& t, const FreeParameters& p, double h) {
  const std::vector<double> x = p.values();
  const size_t n = x.size();
  auto LL = [&](const std::vector<double>& v) { return testing::lca_loglikelihood(t, p.with(v)); };
  Eigen::MatrixXd H(n, n);
  for (size_t a = 0; a < n; ++a)
    for (size_t b = a; b < n; ++b) {
      auto at = [&](double da, double db) {
        std::vector<double> v = x;
        v[a] += da;
        v[b] += db;
        return LL(v);
      };
      const double d2 = (at(h, h) - at(h, -h) - at(-h, h) + at(-h, -h)) / (4 * h * h);
      H(static_cast<Eigen::Index>(a), static_cast<Eigen::Index>(b)) = H(static_cast<Eigen::Index>(b), static_cast<Eigen::Index>(a)) = -d2;
    }
  return H;
}

// Every seed and both methods give the model's dimension, that of the
// unrestricted latent class model of 7 binary raters, 2 x 7 + 1, although
// five rating probabilities sit at a boundary where the local rank is less.
TEST(Edges, TheParameterCountIsTheSameForEverySeedAndMethod) {
  const PatternTable t = dichotomised_carcinoma();
  for (Method method : {Method::lbfgs, Method::stepit})
    for (uint64_t seed = 1; seed <= 20; ++seed) {
      const ChosenFit f = fit_patterns({2}, t, {3, 1, seed, method}, nullptr);
      EXPECT_EQ(f.fit.ic.parameters, 2 * 7 + 1) << method_name(method) << " seed " << seed;
      EXPECT_TRUE(f.fit.check.has(kBoundary)) << method_name(method) << " seed " << seed;
      EXPECT_LT(f.fit.local_rank, f.fit.ic.parameters);
      EXPECT_EQ(f.fit.check.tier(), 0) << flag_text(f.fit.check.flags);
    }
}

// The standard error of the class probability, with the boundary
// probabilities held fixed, is the latent class model's with its
// probabilities at 0 and 1 held there: the inverse of the observed
// information over the others. That reference is checked on its own: EM
// from several starts agrees on the maximum, its score vanishes, and the
// information barely moves when its step is doubled.
TEST(Edges, TheStandardErrorOfABoundaryFitHoldsTheBoundaryEstimatesFixed) {
  const PatternTable t = dichotomised_carcinoma();
  const ChosenFit f = fit_patterns({2}, t, {10, 1, 1, Method::lbfgs}, nullptr);
  ASSERT_TRUE(f.fit.check.has(kBoundary)) << flag_text(f.fit.check.flags);

  testing::LatentClasses best;
  double best_LL = -HUGE_VAL;
  for (uint64_t seed = 1; seed <= 5; ++seed) {
    const testing::LatentClasses m = testing::lca_em(t, 2, seed);
    const double LL = testing::lca_loglikelihood(t, m);
    if (LL > best_LL) best_LL = LL, best = m;
  }
  EXPECT_NEAR(f.fit.check.lik.LL, best_LL, 1e-4);

  // vornfit's class 1 is the one of the lower location, the fewer positives.
  if (best.theta[0][0] > best.theta[1][0]) std::swap(best.theta[0], best.theta[1]), std::swap(best.prob[0], best.prob[1]);
  FreeParameters p{best, {}};
  for (size_t c = 0; c < 2; ++c)
    for (size_t i = 0; i < 7; ++i)
      if (best.theta[c][i] > kAtLimit && best.theta[c][i] < 1 - kAtLimit) p.theta.emplace_back(c, i);
  ASSERT_EQ(p.theta.size(), 14u - 5u);  // the five boundary probabilities the fit has too

  // The score of the free parameters at the EM maximum.
  const std::vector<double> x = p.values();
  for (size_t k = 0; k < x.size(); ++k) {
    std::vector<double> up = x, down = x;
    up[k] += 1e-6, down[k] -= 1e-6;
    EXPECT_NEAR((testing::lca_loglikelihood(t, p.with(up)) - testing::lca_loglikelihood(t, p.with(down))) / 2e-6, 0, 1e-3);
  }
  const double se = std::sqrt(observed_information(t, p, 1e-4).inverse()(0, 0));
  const double se_2h = std::sqrt(observed_information(t, p, 2e-4).inverse()(0, 0));
  ASSERT_NEAR(se_2h / se, 1, 1e-3);

  const ReportedEstimate& prob = estimate_named(f.fit, "class_probabilities", 0);
  EXPECT_NEAR(prob.estimate, best.prob[0], 1e-4);
  ASSERT_TRUE(prob.se) << prob.se_note;
  EXPECT_NEAR(*prob.se / se, 1, 0.02) << *prob.se << " against " << se;
}

// Ratings of 3 raters in 3 categories whose frequencies are the products of
// the raters' marginal counts (1, 2, 1): one class, exactly. More classes
// reach the independence model's likelihood, a closed form, only by
// collapsing (classes that coincide, or an empty one), and are flagged and
// ranked with the flagged fits, the raters' estimates on the canonical
// scale of one class (there is no location SD to divide by). Their count
// is the model's dimension on every seed: its nominal parameters less the
// weights' scale and the continuum's origin and unit.
TEST(Edges, OneClassDataFittedWithMoreClassesCollapseAndAreFlagged) {
  PatternTable t;
  t.NITEM = 3, t.NCAT = 3;
  const int share[] = {1, 2, 1};
  double independence_LL = 0;
  for (int a = 1; a <= 3; ++a)
    for (int b = 1; b <= 3; ++b)
      for (int c = 1; c <= 3; ++c) {
        t.patterns.push_back({a, b, c});
        t.freq.push_back(share[a - 1] * share[b - 1] * share[c - 1]);
      }
  for (int j = 0; j < 3; ++j) independence_LL += 3 * (16.0 * share[j]) * std::log(share[j] / 4.0);

  for (int classes : {2, 3}) {
    const int nominal = 2 * classes + 3 + 3 * 2;
    for (Method method : {Method::lbfgs, Method::stepit})
      for (uint64_t seed = 1; seed <= 5; ++seed) {
        const ChosenFit f = fit_patterns({classes}, t, {2, 1, seed, method}, nullptr);
        const std::string fit = std::to_string(classes) + " classes, " + method_name(method) + ", seed " +
                                std::to_string(seed) + ": " + flag_text(f.fit.check.flags);
        EXPECT_NEAR(f.fit.check.lik.LL, independence_LL, 1e-5) << fit;
        EXPECT_TRUE(f.fit.check.has(kCoincide) || f.fit.check.has(kEmptyClassFlag)) << fit;
        EXPECT_GE(f.fit.check.tier(), 1) << fit;
        EXPECT_EQ(f.fit.ic.parameters, nominal - 3) << fit;
        // The raters' estimates; an empty class's location is anywhere.
        for (const ReportedEstimate& e : f.fit.estimates) {
          if (e.quantity.block == "locations") continue;
          EXPECT_LT(std::fabs(e.estimate), 100) << quantity_name(e.quantity, {"A", "B", "C"}) << ", " << fit;
        }
      }
  }
}

}  // namespace
}  // namespace vornfit

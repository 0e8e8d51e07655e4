// The bootstrap LR test of C - 1 against C classes with covariates of class
// membership: the alternative's split start keeps the null's membership,
// and replicates are drawn with each case's covariates from the null.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

#include "estimation/gradient_fit.h"
#include "inference/blrt.h"
#include "inference/simulation.h"
#include "model/covariate_rows.h"
#include "model/likelihood.h"
#include "estimation/prepared_control.h"
#include "latent_classes.h"
#include "store/control_file.h"

namespace vornfit {
namespace {

constexpr int kRaters = 5;

// N cases of one numeric covariate and one dummy, their ratings to be drawn.
CovariateRows rows_of(int N) {
  std::mt19937_64 gen(4);
  std::normal_distribution<double> normal;
  std::bernoulli_distribution half(0.5);
  std::vector<std::vector<double>> x;
  for (int n = 0; n < N; ++n) x.push_back({std::round(normal(gen) * 4) / 4, half(gen) ? 1.0 : 0.0});
  const std::vector<std::vector<int>> patterns(static_cast<size_t>(N), std::vector<int>(kRaters, 1));
  return covariate_rows(kRaters, 2, patterns, x, {"x", "d"}, MembershipForm::multinomial);
}

// A point of C classes: locations spread over -1.2 to 1.2, measurement
// errors 0.9, thresholds 0 (binary ratings), then `coefficients`.
std::vector<double> point(int C, const std::vector<double>& coefficients) {
  std::vector<double> parm;
  for (int c = 0; c < C; ++c) parm.push_back(C == 1 ? 0 : -1.2 + 2.4 * c / (C - 1));
  for (int c = 0; c < C; ++c) parm.push_back(1.0 / C + 0.05 * c);
  parm.insert(parm.end(), kRaters, 0.9);
  parm.insert(parm.end(), kRaters, 0.0);
  parm.insert(parm.end(), coefficients.begin(), coefficients.end());
  return parm;
}

// The multinomial split: the split class's two halves each have half its
// probability at every covariate profile, and every other class keeps its
// own; from 1 class, the 2 halves are alike with no coefficient.
TEST(CovariateBlrt, TheSplitStartKeepsTheNullsClassProbabilities) {
  const CovariateRows r = rows_of(200);
  const Membership& b = r.membership;
  for (const int C : {1, 2, 3}) {
    const RatingModel null = with_design(r.cases, {C, 0, 0, 0});
    std::vector<double> coefficients;
    for (int k = 0; k < (C - 1) * 2; ++k) coefficients.push_back(0.4 - 0.3 * k);
    const std::vector<double> parm = point(C, coefficients);
    const std::vector<double> split = split_membership_start(null, b, MembershipForm::multinomial, parm);
    const RatingModel alternative = with_design(r.cases, {C + 1, 0, 0, 0});
    ASSERT_EQ(split.size(), static_cast<size_t>(alternative.NPARM + C * 2)) << C;
    // The class split: the most probable at the mean covariates.
    size_t k = 0;
    for (size_t c = 1; c < static_cast<size_t>(C); ++c)
      if (parm[static_cast<size_t>(C) + c] > parm[static_cast<size_t>(C) + k]) k = c;
    for (const std::vector<double>& x : b.profiles) {
      std::vector<double> pi(static_cast<size_t>(C)), halves(static_cast<size_t>(C + 1));
      class_probabilities(b.form, pi.size(), parm.data() + null.weights(), parm.data() + null.NPARM, x, pi.data());
      class_probabilities(b.form, halves.size(), split.data() + alternative.weights(), split.data() + alternative.NPARM, x,
                          halves.data());
      for (size_t c = 0; c <= static_cast<size_t>(C); ++c) {
        const double expected = c == k || c == k + 1 ? pi[k] / 2 : pi[c < k ? c : c - 1];
        EXPECT_NEAR(halves[c], expected, 1e-12) << C << " " << c;
      }
    }
  }
}

// Cases of 2 classes whose membership follows x: 1 class with the
// covariates (none to take) against 2 with them is rejected at the floor of
// the p-value, and the observed statistic is twice the gain in LL.
TEST(CovariateBlrt, TwoClassesWithCovariatesBeatOne) {
  const CovariateRows base = rows_of(400);
  const RatingModel two = with_design(base.cases, {2, 0, 0, 0});
  const std::vector<double> truth = point(2, {1.2, -0.8});
  CovariateRows data = simulate_covariate_rows(two, base.membership, truth, 3, 1);
  const auto fit = [&](int C, std::vector<double> start) {
    const RatingModel m = with_design(data.cases, {C, 0, 0, 0});
    const GradientEstimate e = fit_by_gradient(m, start, 0, &data.membership);
    return std::make_pair(m, e.parm);
  };
  const auto [m1, p1] = fit(1, point(1, {}));
  const auto [m2, p2] = fit(2, truth);
  const double LL1 = loglikelihood(m1, data.membership, p1), LL2 = loglikelihood(m2, data.membership, p2);
  // The control files prepare would write for the cases' ratings.
  const PatternTable t = testing::table_of(2, data.cases.patterns);
  const auto control = [&](int C, const std::vector<double>& parm, const RatingModel& m) {
    ControlFile c = prepared_control({C, ThresholdModel::per_rater, false, false}, t, data_file(t).KDATA, "test", "");
    c.start.assign(parm.begin(), parm.begin() + m.NPARM);
    return c;
  };
  const ControlFile c1 = control(1, p1, m1), c2 = control(2, p2, m2);
  const BlrtStep step{m1, p1, LL1, LL2, c1, c2, std::make_shared<const Membership>(data.membership),
                      MembershipForm::multinomial};
  const std::vector<BlrtResult> r = blrt({step}, {19, 2, 1, 5}, nullptr);
  ASSERT_EQ(r.size(), 1u);
  ASSERT_EQ(r[0].failure, "");
  EXPECT_DOUBLE_EQ(r[0].observed, 2 * (LL2 - LL1));
  EXPECT_GT(r[0].observed, 50);
  EXPECT_DOUBLE_EQ(r[0].p, 1.0 / 20);
}

}  // namespace
}  // namespace vornfit

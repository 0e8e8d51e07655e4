// The Wald tests of class membership: per design column and joint over a
// factor's dummies, held against the covariance written out here, the
// chi-square's closed form for an even df, and the likelihood-ratio test of
// the same hypothesis, which is asymptotically the same test.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "estimation/gradient_fit.h"
#include "inference/membership_fit.h"
#include "inference/simulation.h"
#include "model/covariate_rows.h"
#include "model/likelihood.h"

namespace vornfit {
namespace {

// 3 classes, 5 raters of 3 categories; x a number and g a factor of levels
// a, b, c (dummies g=b, g=c).
constexpr int kRaters = 5;

struct Design {
  std::vector<std::vector<double>> covariates;  // x, g=b, g=c
  std::vector<std::string> names{"x", "g=b", "g=c"};
  std::vector<std::string> terms{"x", "g", "g"};
};

Design design(int N, uint64_t seed) {
  Design d;
  std::mt19937_64 gen(seed);
  std::normal_distribution<double> normal;
  std::uniform_int_distribution<int> level(0, 2);
  for (int n = 0; n < N; ++n) {
    const int g = level(gen);
    d.covariates.push_back({std::round(normal(gen) * 4) / 4, g == 1 ? 1.0 : 0.0, g == 2 ? 1.0 : 0.0});
  }
  return d;
}

// The rows of the design (ratings to be drawn) in a form, the model of 3
// classes over them, and a point of it: the factor's effects `g_effect`
// times a fixed pattern.
struct Known {
  CovariateRows rows;
  RatingModel model;
  std::vector<double> truth;
};

Known known(MembershipForm form, int N, double g_effect) {
  const Design d = design(N, 17);
  const std::vector<std::vector<int>> patterns(static_cast<size_t>(N), std::vector<int>(kRaters, 1));
  Known k{covariate_rows(kRaters, 3, patterns, d.covariates, d.names, form), {}, {}};
  k.rows.membership.terms = d.terms;
  k.model = with_design(k.rows.cases, {3, 0, 0, 0});
  k.truth = {-1.3, 0, 1.3, 0.3, 0.4, 0.3};
  for (int i = 0; i < kRaters; ++i) k.truth.push_back(0.8 + 0.1 * i);
  for (int i = 0; i < kRaters; ++i) k.truth.insert(k.truth.end(), {-0.5 + 0.1 * i, 0.6 - 0.05 * i});
  if (form == MembershipForm::multinomial)
    k.truth.insert(k.truth.end(), {0.6, 0.4 * g_effect, -0.3 * g_effect, 1.0, 0.2 * g_effect, 0.5 * g_effect});
  else
    k.truth.insert(k.truth.end(), {0.7, 0.4 * g_effect, -0.3 * g_effect});
  return k;
}

struct Fitted {
  CovariateRows rows;
  MembershipFit fit;
};

// A replicate of the known model, fitted from its truth.
Fitted fitted_replicate(const Known& k, uint64_t seed) {
  Fitted f{simulate_covariate_rows(k.model, k.rows.membership, k.truth, seed, 1), {}};
  f.rows.membership.terms = k.rows.membership.terms;
  const RatingModel m = with_design(f.rows.cases, {3, 0, 0, 0});
  const GradientEstimate e = fit_by_gradient(m, k.truth, 0, &f.rows.membership);
  const double LL = loglikelihood(m, f.rows.membership, e.parm);
  f.fit = analyse_membership(m, f.rows.membership, {{1, e.parm, LL, e.converged, e.evaluations, 0}}, 0, 1);
  return f;
}

// The same cases without the factor: the covariate x alone, fitted from
// the fit with it.
double LL_without_the_factor(const Fitted& f) {
  const Membership& b = f.rows.membership;
  std::vector<std::vector<double>> x;
  for (size_t row = 0; row < f.rows.cases.patterns.size(); ++row)
    x.push_back({b.profiles[b.profile_of[row]][0] + b.centre[0]});
  const CovariateRows reduced =
      covariate_rows(kRaters, 3, f.rows.cases.patterns, x, {"x"}, b.form, f.rows.cases.freq);
  const RatingModel m = with_design(reduced.cases, {3, 0, 0, 0});
  std::vector<double> start(f.fit.best().parm.begin(), f.fit.best().parm.begin() + m.NPARM);
  const int per = b.form == MembershipForm::ordinal ? 1 : 2;
  for (int c = 0; c < per; ++c) start.push_back(f.fit.best().parm[static_cast<size_t>(m.NPARM + 3 * c)]);
  const GradientEstimate e = fit_by_gradient(m, start, 0, &reduced.membership);
  return loglikelihood(m, reduced.membership, e.parm);
}

const WaldTest& test_of(const MembershipFit& f, const std::string& name) {
  for (const WaldTest& t : f.wald)
    if (t.covariate == name) return t;
  throw std::runtime_error("no test of " + name);
}

// b' V^-1 b over the coefficients numbered Ks, V from the fit's covariance
// by a full inverse.
double wald_by_hand(const MembershipFit& f, const std::vector<int>& Ks) {
  const Eigen::Index n = static_cast<Eigen::Index>(Ks.size());
  Eigen::VectorXd b(n);
  Eigen::MatrixXd V(n, n);
  auto at = [&](int K) { return std::find(f.info.free.begin(), f.info.free.end(), K) - f.info.free.begin(); };
  for (Eigen::Index r = 0; r < n; ++r) {
    b(r) = f.best().parm[static_cast<size_t>(Ks[static_cast<size_t>(r)] - 1)];
    for (Eigen::Index c = 0; c < n; ++c) V(r, c) = f.info.covariance(at(Ks[static_cast<size_t>(r)]), at(Ks[static_cast<size_t>(c)]));
  }
  return b.dot(V.inverse() * b);
}

// The chi-square's upper tail for an even df: exp(-x/2) sum_{k<df/2} (x/2)^k / k!.
double upper_tail_even(double x, int df) {
  double term = 1, sum = 0;
  for (int k = 0; k < df / 2; ++k) sum += term, term *= x / 2 / (k + 1);
  return std::exp(-x / 2) * sum;
}

struct FormCase {
  MembershipForm form;
  std::vector<int> factor;  // the factor's coefficients, after NPARM: every class's g=b and g=c
  int df;
};

// The factor's joint test is over all its dummies of every class, df
// (levels - 1) x (classes - 1), or levels - 1 in the ordinal form; its
// statistic is b'V^-1 b, its p the chi-square's tail; and it comes after a
// test per design column.
TEST(MembershipWald, AFactorsTestIsJointOverItsDummiesInEachForm) {
  for (const FormCase& c : {FormCase{MembershipForm::multinomial, {2, 3, 5, 6}, 4}, FormCase{MembershipForm::ordinal, {2, 3}, 2}}) {
    const Fitted f = fitted_replicate(known(c.form, 1500, 1.0), 3);
    ASSERT_EQ(f.fit.info.unavailable, "");
    ASSERT_EQ(f.fit.wald.size(), 4u);
    EXPECT_EQ(f.fit.wald[0].covariate, "x");
    EXPECT_EQ(f.fit.wald[1].covariate, "g=b");
    EXPECT_EQ(f.fit.wald[2].covariate, "g=c");
    const WaldTest& g = f.fit.wald[3];
    EXPECT_EQ(g.covariate, "g");
    EXPECT_EQ(g.columns, 2);
    EXPECT_EQ(g.df, c.df);
    std::vector<int> Ks;
    for (int k : c.factor) Ks.push_back(f.fit.model.NPARM + k);
    EXPECT_NEAR(g.statistic, wald_by_hand(f.fit, Ks), 1e-8 * g.statistic);
    EXPECT_NEAR(g.p, upper_tail_even(g.statistic, c.df), 1e-12);
    EXPECT_EQ(f.fit.wald[1].df, c.df / 2);
  }
}

// The Wald and likelihood-ratio tests of the factor are asymptotically the
// same: on 4000 cases they agree within 5% (they are 2% apart), with and
// without an effect, in each form.
TEST(MembershipWald, TheFactorsTestIsCloseToTheLikelihoodRatioTest) {
  for (const MembershipForm form : {MembershipForm::multinomial, MembershipForm::ordinal})
    for (const double effect : {0.0, 0.6}) {
      const Fitted f = fitted_replicate(known(form, 4000, effect), 7);
      const double W = test_of(f.fit, "g").statistic;
      const double LR = 2 * (f.fit.best().LL - LL_without_the_factor(f));
      EXPECT_NEAR(W, LR, 0.05 * std::fmax(LR, 2.0)) << membership_name(form) << " " << effect;
      if (effect > 0) {
        EXPECT_GT(W, 10);
      }
    }
}

}  // namespace
}  // namespace vornfit

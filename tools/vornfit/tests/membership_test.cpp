// The likelihood of a model whose class membership follows covariates, its
// gradient and its fit, held against computations of their own: central
// differences, a class weight that a constant covariate stands for, the
// ordinal membership written out here, and flexmix's latent class model
// with a multinomial concomitant model.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "estimation/gradient_fit.h"
#include "inference/membership_errors.h"
#include "inference/membership_fit.h"
#include "inference/simulation.h"
#include "model/covariate_rows.h"
#include "model/likelihood.h"
#include "test_files.h"

namespace vornfit {
namespace {

// 3 classes, 4 raters, 3 categories, some ratings missing (0), two
// covariates (one of them a dummy).
struct Cases {
  std::vector<std::vector<int>> patterns;
  std::vector<std::vector<double>> covariates;
};

Cases small_cases() {
  Cases d;
  std::mt19937_64 gen(11);
  std::uniform_int_distribution<int> rating(0, 3), dummy(0, 1);
  std::uniform_real_distribution<double> age(-1.5, 1.5);
  for (int n = 0; n < 60; ++n) {
    std::vector<int> x;
    for (int i = 0; i < 4; ++i) x.push_back(rating(gen));
    if (x[0] == 0 && x[1] == 0 && x[2] == 0 && x[3] == 0) x[0] = 1;
    d.patterns.push_back(x);
    // Few distinct ages, so that profiles repeat.
    d.covariates.push_back({std::round(age(gen) * 2) / 2, static_cast<double>(dummy(gen))});
  }
  return d;
}

RatingModel small_model(const CovariateRows& r) { return with_design(r.cases, {3, 0, 0, 0}); }

// Locations, weights, errors, thresholds, then the coefficients.
std::vector<double> small_point(const RatingModel& m, const Membership& b) {
  std::vector<double> parm{-1.1, 0.2, 1.3, 0.5, 0.3, 0.2};
  for (int i = 0; i < m.NITEM; ++i) parm.push_back(0.9 + 0.1 * i);
  for (int i = 0; i < m.NITEM; ++i) parm.insert(parm.end(), {-0.6 + 0.05 * i, 0.7 - 0.04 * i});
  for (int k = 0; k < b.coefficients(m.NCLASS); ++k) parm.push_back(0.4 - 0.3 * k);
  return parm;
}

// d LL / d PARM(K) by central differences at h and h / 2, extrapolated.
double slope_of(const RatingModel& m, const Membership& b, const std::vector<double>& x, size_t K) {
  auto diff = [&](double h) {
    std::vector<double> up = x, down = x;
    up[K] += h;
    down[K] -= h;
    return (loglikelihood(m, b, up) - loglikelihood(m, b, down)) / (2 * h);
  };
  return (4 * diff(5e-5) - diff(1e-4)) / 3;
}

TEST(Membership, TheGradientIsTheLikelihoodsSlopeInEachForm) {
  const Cases d = small_cases();
  for (MembershipForm form : {MembershipForm::multinomial, MembershipForm::ordinal}) {
    const CovariateRows r = covariate_rows(4, 3, d.patterns, d.covariates, {"age", "sex"}, form);
    const RatingModel m = small_model(r);
    const std::vector<double> x = small_point(m, r.membership);
    std::vector<double> g;
    LikelihoodKernel kernel(m, &r.membership);
    const double LL = kernel.value_and_gradient(x, g);
    ASSERT_EQ(g.size(), x.size());
    EXPECT_NEAR(LL, kernel.likelihood(x).LL, 1e-12 * std::fabs(LL));
    double scale = 0;
    for (double v : g) scale = std::fmax(scale, std::fabs(v));
    for (size_t K = 0; K < x.size(); ++K)
      EXPECT_NEAR(g[K], slope_of(m, r.membership, x, K), 1e-8 * scale) << membership_name(form) << " parameter " << K + 1;
  }
}

// A covariate of one value for every case is 0 once centred: whatever its
// coefficients, the model without covariates.
TEST(Membership, AConstantCovariateChangesNothing) {
  Cases d = small_cases();
  for (auto& x : d.covariates) x = {1.0};
  for (MembershipForm form : {MembershipForm::multinomial, MembershipForm::ordinal}) {
    const CovariateRows r = covariate_rows(4, 3, d.patterns, d.covariates, {"one"}, form);
    const RatingModel m = small_model(r);
    const std::vector<double> x = small_point(m, r.membership);
    const std::vector<double> plain(x.begin(), x.begin() + m.NPARM);
    const double LL = loglikelihood(m, r.membership, x);
    EXPECT_NEAR(LL, likelihood(m, plain).LL, 1e-12 * std::fabs(LL)) << membership_name(form);
  }
}

// The class probabilities of the covariates x less their mean m, written
// out: exp(ln w_c + (x - m)'b_c) over their sum (multinomial), or
// differences of L(theta_c - (x - m)'g) (ordinal).
std::vector<double> class_probabilities_of(MembershipForm form, const std::vector<double>& w, const double* b,
                                           const std::vector<double>& x, const std::vector<double>& mean) {
  const size_t C = w.size(), P = x.size();
  auto score = [&](const double* coefficients) {
    double s = 0;
    for (size_t j = 0; j < P; ++j) s += (x[j] - mean[j]) * coefficients[j];
    return s;
  };
  std::vector<double> pi(C);
  if (form == MembershipForm::multinomial) {
    double sum = 0;
    for (size_t c = 0; c < C; ++c) sum += pi[c] = w[c] * std::exp(c == 0 ? 0.0 : score(b + (c - 1) * P));
    for (double& p : pi) p /= sum;
    return pi;
  }
  double S = 0, upto = 0, below = 0;
  for (double v : w) S += v;
  for (size_t c = 0; c + 1 < C; ++c) {
    upto += w[c];
    const double cum = 1 / (1 + std::exp(-(std::log(upto / (S - upto)) - score(b))));
    pi[c] = cum - below;
    below = cum;
  }
  pi[C - 1] = 1 - below;
  return pi;
}

// Case by case: P = sum_c pi_c(x) prod_i p(i, c, x_i), the rating
// probabilities those of the model without covariates.
TEST(Membership, TheLikelihoodIsTheCaseByCaseSumInEachForm) {
  const Cases d = small_cases();
  std::vector<double> mean(2, 0.0);
  for (const auto& x : d.covariates)
    for (size_t j = 0; j < 2; ++j) mean[j] += x[j] / static_cast<double>(d.covariates.size());
  for (MembershipForm form : {MembershipForm::multinomial, MembershipForm::ordinal}) {
    const CovariateRows r = covariate_rows(4, 3, d.patterns, d.covariates, {"age", "sex"}, form);
    const RatingModel m = small_model(r);
    const std::vector<double> x = small_point(m, r.membership);
    const RatingProbabilities p(m, x, false);
    double LL = 0;
    for (size_t n = 0; n < d.patterns.size(); ++n) {
      const std::vector<double> pi =
          class_probabilities_of(form, {x[3], x[4], x[5]}, x.data() + m.NPARM, d.covariates[n], mean);
      double P = 0;
      for (int c = 1; c <= 3; ++c) {
        double q = pi[static_cast<size_t>(c - 1)];
        for (int i = 1; i <= 4; ++i) q *= p.factor(i, c, d.patterns[n][static_cast<size_t>(i - 1)]);
        P += q;
      }
      LL += std::log(P);
    }
    EXPECT_NEAR(loglikelihood(m, r.membership, x), LL, 1e-12 * std::fabs(LL)) << membership_name(form);
  }
}

// Classes renumbered by rising location are the same model: the same LL,
// class 1 the new reference.
TEST(Membership, ClassesByLocationAreTheSameModel) {
  const Cases d = small_cases();
  const CovariateRows r = covariate_rows(4, 3, d.patterns, d.covariates, {"age", "sex"}, MembershipForm::multinomial);
  const RatingModel m = small_model(r);
  std::vector<double> x = small_point(m, r.membership);
  x[0] = 1.3, x[2] = -1.1;  // class 3 lowest, class 1 highest
  const std::vector<double> y = classes_by_location(m, r.membership, x);
  EXPECT_EQ(std::vector<double>(y.begin(), y.begin() + 3), (std::vector<double>{-1.1, 0.2, 1.3}));
  EXPECT_NEAR(loglikelihood(m, r.membership, y), loglikelihood(m, r.membership, x), 1e-10);
  // The old class 1 is the new class 3: its coefficients against the new class 1 are minus the old class 3's.
  EXPECT_NEAR(y[m.NPARM + 2], -x[m.NPARM + 2], 1e-15);
  EXPECT_NEAR(y[m.NPARM + 3], -x[m.NPARM + 3], 1e-15);
}

// A case's posterior by its own class probabilities: pi_c prod_i p(i, c,
// x_i) over their sum, whatever the model's class weights.
TEST(Membership, ACasesPosteriorTakesItsOwnClassProbabilities) {
  const Cases d = small_cases();
  const CovariateRows r = covariate_rows(4, 3, d.patterns, d.covariates, {"age", "sex"}, MembershipForm::multinomial);
  const RatingModel m = small_model(r);
  const std::vector<double> x = small_point(m, r.membership);
  const RatingProbabilities p(m, x, false);
  const double prior[3] = {0.05, 0.7, 0.25};
  for (const std::vector<int>& pattern : d.patterns) {
    double q[3], sum = 0;
    for (int c = 1; c <= 3; ++c) {
      q[c - 1] = prior[c - 1];
      for (int i = 1; i <= 4; ++i) q[c - 1] *= p.factor(i, c, pattern[static_cast<size_t>(i - 1)]);
      sum += q[c - 1];
    }
    const std::vector<double> post = p.posterior(pattern.data(), {3, 1, 2}, prior);
    EXPECT_NEAR(post[0], q[2] / sum, 1e-15);
    EXPECT_NEAR(post[1], q[0] / sum, 1e-15);
    EXPECT_NEAR(post[2], q[1] / sum, 1e-15);
  }
}

// Cases of a known model: 6 binary raters, 2 classes, the second class's
// log odds -0.3 + 1.0 x1 - 0.8 x2.
Cases simulated_cases(int N, uint64_t seed) {
  Cases d;
  std::mt19937_64 gen(seed);
  std::normal_distribution<double> normal;
  std::bernoulli_distribution half(0.5);
  std::uniform_real_distribution<double> u(0, 1);
  const double low[6] = {.2, .25, .15, .3, .1, .2}, high[6] = {.8, .85, .75, .9, .7, .8};
  for (int n = 0; n < N; ++n) {
    const double x1 = std::round(normal(gen) * 10) / 10, x2 = half(gen) ? 1 : 0;
    const bool second = u(gen) < 1 / (1 + std::exp(-(-0.3 + 1.0 * x1 - 0.8 * x2)));
    std::vector<int> x;
    for (int i = 0; i < 6; ++i) x.push_back(u(gen) < (second ? high : low)[i] ? 2 : 1);
    d.patterns.push_back(x);
    d.covariates.push_back({x1, x2});
  }
  return d;
}

struct Reference {
  double LL = 0;
  std::vector<double> estimate, se;  // intercept, then the covariates'
};

// flexmix's fit of the cases (fixtures/flexmix_concomitant.R); nullopt
// when R or flexmix is not there.
std::optional<Reference> flexmix_fit(const Cases& d) {
  if (std::system("Rscript -e 'library(flexmix)' >/dev/null 2>&1") != 0) return std::nullopt;
  testing::ScratchDir dir;
  std::ofstream csv(dir.path("cases.csv"));
  csv << "r1,r2,r3,r4,r5,r6,x1,x2\n";
  for (size_t n = 0; n < d.patterns.size(); ++n) {
    for (int v : d.patterns[n]) csv << v - 1 << ",";
    csv << d.covariates[n][0] << "," << d.covariates[n][1] << "\n";
  }
  csv.close();
  const std::string command = "Rscript " + testing::fixture("flexmix_concomitant.R") + " " + dir.path("cases.csv") + " " +
                              dir.path("out.txt") + " >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return std::nullopt;
  std::ifstream out(dir.path("out.txt"));
  Reference r;
  std::string name;
  out >> name >> r.LL;
  double e = 0, s = 0;
  while (out >> name >> e >> s) r.estimate.push_back(e), r.se.push_back(s);
  return r;
}

// The standard error of class 2's log odds at covariates 0, ln w_2 / w_1 -
// b'm, by the delta method on the fit's covariance.
double intercept_at_0_se(const RatingModel& m, const Membership& b, const MembershipInformation& info,
                         const std::vector<double>& parm) {
  std::map<int, double> d{{m.weights() + 1, -1 / parm[static_cast<size_t>(m.weights())]},
                          {m.weights() + 2, 1 / parm[static_cast<size_t>(m.weights() + 1)]}};
  for (size_t j = 0; j < b.covariates(); ++j) d[m.NPARM + 1 + static_cast<int>(j)] = -b.centre[j];
  Eigen::VectorXd g = Eigen::VectorXd::Zero(static_cast<Eigen::Index>(info.free.size()));
  for (size_t q = 0; q < info.free.size(); ++q)
    if (d.count(info.free[q])) g(static_cast<Eigen::Index>(q)) = d[info.free[q]];
  return std::sqrt(g.dot(info.covariance * g));
}

// With two classes the cumulative logit is the binary logit of class 2:
// P(class 2 | x) = L(x'g - theta_1), so both forms fit the same LL with the
// same slopes, and the ordinal threshold is minus class 2's intercept.
TEST(Membership, WithTwoClassesTheOrdinalFormIsTheMultinomialOne) {
  const Cases d = simulated_cases(300, 8);
  MembershipEstimates e[2];
  double LL[2] = {0, 0};
  for (MembershipForm form : {MembershipForm::multinomial, MembershipForm::ordinal}) {
    const size_t k = form == MembershipForm::ordinal ? 1 : 0;
    const CovariateRows r = covariate_rows(6, 2, d.patterns, d.covariates, {"x1", "x2"}, form);
    const RatingModel m = with_design(r.cases, {2, 1, 0, 0});
    std::vector<double> start{-1, 1, 0.5, 0.5, 1.0};
    start.insert(start.end(), 6, 0.0);
    const GradientEstimate fit = fit_by_gradient(m, start, 0, &r.membership);
    ASSERT_TRUE(fit.converged);
    LL[k] = loglikelihood(m, r.membership, fit.parm);
    e[k] = membership_estimates(m, r.membership, fit.parm, membership_information(m, r.membership, fit.parm));
  }
  EXPECT_NEAR(LL[0], LL[1], 1e-7);
  EXPECT_NEAR(e[0].intercept[0], -e[1].intercept[0], 1e-4);
  EXPECT_NEAR(e[0].intercept_se[0], e[1].intercept_se[0], 1e-3 * e[0].intercept_se[0]);
  for (size_t j = 0; j < 2; ++j) {
    EXPECT_NEAR(e[0].coefficient[j], e[1].coefficient[j], 1e-4) << j;
    EXPECT_NEAR(e[0].se[j], e[1].se[j], 1e-3 * e[0].se[j]) << j;
  }
}

// A known model of 2 classes, 4 binary raters and two covariates (x1
// normal, x2 a dummy), its class 2's log odds x1 - 0.8 x2 at the means.
struct KnownModel {
  CovariateRows rows;
  RatingModel model;
  std::vector<double> truth;
};

KnownModel known_model(int N) {
  Cases d = simulated_cases(N, 21);
  for (auto& x : d.patterns) x.resize(4);
  KnownModel k{covariate_rows(4, 2, d.patterns, d.covariates, {"x1", "x2"}, MembershipForm::multinomial), {}, {}};
  k.model = with_design(k.rows.cases, {2, 0, 0, 0});
  k.truth = {-1, 1, 0.5, 0.5, 1.5, 1.5, 1.5, 1.5, 0, 0.2, -0.2, 0.1, 1.0, -0.8};
  return k;
}

// Drawn conditionally on the covariates: every profile keeps its cases and
// the first rater's ratings follow its class probabilities, sum_c pi_c(x)
// p(1, c, 2), profile by profile.
TEST(Membership, ReplicatesAreDrawnWithEachCasesOwnCovariates) {
  const KnownModel k = known_model(6000);
  const Membership& b = k.rows.membership;
  const CovariateRows r = simulate_covariate_rows(k.model, b, k.truth, 5, 1);
  const RatingProbabilities p(k.model, k.truth, false);
  // Per profile: cases, and those of rater 1's category 2, in the data and the replicate.
  std::vector<double> cases(b.profiles.size(), 0.0), drawn(b.profiles.size(), 0.0), second(b.profiles.size(), 0.0);
  for (size_t row = 0; row < k.model.patterns.size(); ++row) cases[b.profile_of[row]] += k.model.freq[row];
  for (size_t row = 0; row < r.cases.patterns.size(); ++row) {
    drawn[r.membership.profile_of[row]] += r.cases.freq[row];
    if (r.cases.patterns[row][0] == 2) second[r.membership.profile_of[row]] += r.cases.freq[row];
  }
  EXPECT_EQ(drawn, cases);
  // The dummy's two groups of profiles, x2 centred below or above 0.
  for (const bool dummy : {false, true}) {
    double n = 0, observed = 0, expected = 0, variance = 0;
    for (size_t q = 0; q < b.profiles.size(); ++q) {
      if ((b.profiles[q][1] > 0) != dummy) continue;
      double pi[2];
      class_probabilities(b.form, 2, k.truth.data() + 2, k.truth.data() + k.model.NPARM, b.profiles[q], pi);
      const double share = pi[0] * p.p(1, 1, 2) + pi[1] * p.p(1, 2, 2);
      n += cases[q], observed += second[q], expected += cases[q] * share, variance += cases[q] * share * (1 - share);
    }
    ASSERT_GT(n, 1000);
    EXPECT_NEAR(observed, expected, 4 * std::sqrt(variance)) << dummy;
  }
}

// Over 300 data sets drawn from the known model the 95% Wald interval of
// each coefficient covers its true value about 95 times in 100 (3 binomial
// SDs, 3.8 points, either way).
TEST(Membership, WaldIntervalsCoverTheTrueCoefficients) {
  const KnownModel k = known_model(400);
  constexpr int kReplicates = 300;
  int covered[2] = {0, 0};
  for (int r = 1; r <= kReplicates; ++r) {
    const CovariateRows data = simulate_covariate_rows(k.model, k.rows.membership, k.truth, 9, static_cast<uint64_t>(r));
    const GradientEstimate fit = fit_by_gradient(data.cases, k.truth, 0, &data.membership);
    const MembershipEstimates e =
        membership_estimates(data.cases, data.membership, fit.parm, membership_information(data.cases, data.membership, fit.parm));
    for (size_t j = 0; j < 2; ++j)
      covered[j] += std::fabs(e.coefficient[j] - k.truth[12 + j]) <= 1.959964 * e.se[j] ? 1 : 0;
  }
  for (size_t j = 0; j < 2; ++j) {
    EXPECT_GE(covered[j], 274) << j;
    EXPECT_LE(covered[j], 296) << j;
  }
}

// Binary ratings, 2 classes and thresholds per rater are the unrestricted
// latent class model (both classes' rating probabilities free), so with
// covariates the model is flexmix's mixture of multivariate binary
// components with a multinomial concomitant model.
TEST(Membership, TheFitIsFlexmixsLatentClassRegression) {
  const Cases d = simulated_cases(800, 3);
  const std::optional<Reference> reference = flexmix_fit(d);
  if (!reference) GTEST_SKIP() << "no R with flexmix";
  ASSERT_EQ(reference->estimate.size(), 3u);
  const CovariateRows r = covariate_rows(6, 2, d.patterns, d.covariates, {"x1", "x2"}, MembershipForm::multinomial);
  const RatingModel m = with_design(r.cases, {2, 0, 0, 1});
  std::vector<double> start{-1, 1, 0.5, 0.5};
  start.insert(start.end(), 6, 1.0);
  start.insert(start.end(), 6, 0.0);
  start.insert(start.end(), 2, 0.0);
  const GradientEstimate fit = fit_by_gradient(m, start, 0, &r.membership);
  ASSERT_TRUE(fit.converged);
  EXPECT_NEAR(loglikelihood(m, r.membership, fit.parm), reference->LL, 1e-6);
  const MembershipInformation info = membership_information(m, r.membership, fit.parm);
  ASSERT_EQ(info.unavailable, "");
  const MembershipEstimates e = membership_estimates(m, r.membership, fit.parm, info);
  // flexmix's intercept is at covariates 0, ours at their mean.
  const std::vector<double>& mean = r.membership.centre;
  const double at_0 = e.intercept[0] - e.coefficient[0] * mean[0] - e.coefficient[1] * mean[1];
  const std::vector<double> ours{at_0, e.coefficient[0], e.coefficient[1]};
  const std::vector<double> ours_se{intercept_at_0_se(m, r.membership, info, fit.parm), e.se[0], e.se[1]};
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_NEAR(ours[k], reference->estimate[k], 1e-4) << k;
    EXPECT_NEAR(ours_se[k], reference->se[k], 0.01 * reference->se[k]) << k;
  }
}

}  // namespace
}  // namespace vornfit

// vornfit's statistics of a fit held against computations written here:
// closed forms, the unrestricted latent class model fitted by EM, the
// invariances of the continuum, and the spread of refits of simulated data.
#include "inference/fit_analysis.h"

#include <Eigen/Dense>
#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "model/canonical.h"
#include "commands/fit_command.h"
#include "model/likelihood.h"
#include "data/pattern_table.h"
#include "commands/prepare.h"
#include "inference/fitted_directory.h"
#include "inference/standard_errors.h"
#include "latent_classes.h"
#include "test_files.h"

namespace vornfit {
namespace {

using testing::LatentClasses;
using testing::lca_em;
using testing::lca_loglikelihood;
using testing::table_of;

struct Fit {
  RatingModel model;
  std::vector<double> parm;
  FitAnalysis fit;
};

// The best of `starts` fits of model m to the table, as vornfit fit chooses
// it; `start` replaces the prepared start values, `fixed` lists parameters
// to hold fixed.
Fit fit_table(const Model& m, const PatternTable& t, int starts, const std::vector<double>& start = {},
              std::vector<int32_t> fixed = {}, Method method = Method::lbfgs) {
  const DataFile d = data_file(t);
  ControlFile c = prepared_control(m, t, d.KDATA, "test", "");
  if (!start.empty()) c.start = start;
  for (size_t k = 0; k < fixed.size(); ++k) c.FIXLST[k] = fixed[k];
  const std::string input = control_text(c);
  const StartsRun run = fit_all(start_jobs(input, read_control("INPUT", input), 0, {starts, 0, 1}),
                             {fit_data(t, d.KDATA)}, 1, {0, method, false});
  const StartFit& w = run.results[static_cast<size_t>(run.winner[0])];
  return {run.models[0], w.parm, analyse_fit(run.models[0], w.parm, w.converged)};
}

PatternTable carcinoma() {
  return read_rating_data(testing::carcinoma_csv(), {{"A", "B", "C", "D", "E", "F", "G"}, {}}).table;
}


const ReportedEstimate& estimate(const FitAnalysis& f, const std::string& block, int k = 0) {
  int seen = 0;
  for (const ReportedEstimate& e : f.estimates)
    if (e.quantity.block == block && seen++ == k) return e;
  throw std::runtime_error("no estimate " + block);
}

// With one class the ratings are independent and every rater's category
// proportions are free: the maximum likelihood fit is the independence
// model, LL = sum over raters and categories of n_ij ln(n_ij / N), with
// NITEM (NCAT - 1) parameters, whether the measurement errors are equal or
// not.
TEST(ModelFit, OneClassIsTheIndependenceModel) {
  const PatternTable t = carcinoma();
  double N = 0, LL = 0, saturated = 0;
  for (size_t p = 0; p < t.patterns.size(); ++p) N += static_cast<double>(t.freq[p]);
  for (size_t p = 0; p < t.patterns.size(); ++p) saturated += t.freq[p] * std::log(t.freq[p] / N);
  for (int i = 0; i < t.NITEM; ++i)
    for (int j = 1; j <= t.NCAT; ++j) {
      double n = 0;
      for (size_t p = 0; p < t.patterns.size(); ++p) n += t.patterns[p][static_cast<size_t>(i)] == j ? t.freq[p] : 0;
      if (n > 0) LL += n * std::log(n / N);
    }
  for (bool equal : {false, true}) {
    const Fit f = fit_table({1, ThresholdModel::per_rater, equal, false}, t, 32);
    EXPECT_NEAR(f.fit.check.lik.LL, LL, 1e-5) << equal;
    EXPECT_NEAR(f.fit.check.lik.G2, 2 * (saturated - LL), 2e-5);
    EXPECT_NEAR(f.fit.check.lik.G2, 1128.477, 1e-3);
    EXPECT_EQ(f.fit.ic.parameters, 7 * 4);
    EXPECT_EQ(f.fit.ic.df, std::pow(5.0, 7) - 1 - 28);
    EXPECT_TRUE(f.fit.check.proper()) << flag_text(f.fit.check.flags);
  }
}

// The standard errors of the rating probabilities come from their analytic
// partials: they are those of central differences of the probabilities, to
// the differences' own error, for every probability above 1e-6 (of one of
// some 1e-10 the differences' rounding leans into the invariances).
TEST(ModelFit, ThreeClassesOfTheCarcinomaRatingsAreProperWithEveryStandardError) {
  const Fit f = fit_table({3, ThresholdModel::per_rater, false, false}, carcinoma(), 32);
  const Information info = information(f.model, f.parm, f.fit.check);
  const QuantityErrors differences = delta_method(info, f.model, f.parm, [&](const std::vector<double>& p) {
    const RatingProbabilities r(f.model, p, false);
    std::vector<double> v;
    for (int i = 1; i <= f.model.NITEM; ++i)
      for (int c : f.fit.order)
        for (int j = 1; j <= f.model.NCAT; ++j) v.push_back(r.p(i, c, j));
    return v;
  }, false);
  ASSERT_EQ(differences.se.size(), f.fit.responses.size());
  for (size_t k = 0; k < f.fit.responses.size(); ++k) {
    if (f.fit.responses[k].probability < 1e-6) continue;
    ASSERT_TRUE(f.fit.responses[k].se && differences.se[k]) << k << ": " << f.fit.responses[k].se_note;
    EXPECT_NEAR(*f.fit.responses[k].se / *differences.se[k], 1, 1e-5) << k;
  }
  EXPECT_EQ(f.fit.ic.parameters, 41 - 3);
  EXPECT_NEAR(f.fit.check.lik.G2, 483.335, 1e-3);
  EXPECT_TRUE(f.fit.check.proper()) << flag_text(f.fit.check.flags);
  for (const ReportedEstimate& e : f.fit.estimates) EXPECT_TRUE(e.se.has_value()) << e.quantity.block << e.se_note;
  const double IC = -2 * f.fit.check.lik.LL;
  EXPECT_NEAR(f.fit.ic.BIC - IC, 38 * std::log(118.0), 1e-9);
  EXPECT_NEAR(f.fit.ic.aBIC - IC, 38 * std::log(120.0 / 24), 1e-9);
  EXPECT_NEAR(f.fit.ic.CAIC - IC, 38 * (std::log(118.0) + 1), 1e-9);
  EXPECT_NEAR(f.fit.ic.AIC - IC, 76, 1e-9);
}

// The covariance of the unrestricted model's estimates in the log-odds of
// the class and of every rating probability, from the observed information
// (second differences of the LL).
Eigen::MatrixXd lca_logit_covariance(const PatternTable& t, const LatentClasses& m) {
  const int n = 1 + 2 * t.NITEM;
  auto from = [&](const Eigen::VectorXd& phi) {
    LatentClasses x;
    const double p1 = 1 / (1 + std::exp(phi(0)));
    x.prob = {p1, 1 - p1};
    for (int c = 0; c < 2; ++c) {
      x.theta.emplace_back();
      for (int i = 0; i < t.NITEM; ++i) x.theta.back().push_back(1 / (1 + std::exp(-phi(1 + c * t.NITEM + i))));
    }
    return lca_loglikelihood(t, x);
  };
  Eigen::VectorXd phi(n);
  phi(0) = std::log(m.prob[1] / m.prob[0]);
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < t.NITEM; ++i) phi(1 + c * t.NITEM + i) = std::log(m.theta[c][static_cast<size_t>(i)] / (1 - m.theta[c][static_cast<size_t>(i)]));
  const double h = 1e-4;
  Eigen::MatrixXd H(n, n);
  for (int a = 0; a < n; ++a)
    for (int b = 0; b < n; ++b) {
      auto at = [&](double da, double db) {
        Eigen::VectorXd x = phi;
        x(a) += da;
        x(b) += db;
        return from(x);
      };
      H(a, b) = -(at(h, h) - at(h, -h) - at(-h, h) + at(-h, -h)) / (4 * h * h);
    }
  return H.inverse();
}

// SEs by the delta method: of the first class probability, and of the
// probability theta[c][i] of category 2.
double lca_class_probability_se(const Eigen::MatrixXd& cov, const LatentClasses& m) {
  return m.prob[0] * m.prob[1] * std::sqrt(cov(0, 0));
}
double lca_theta_se(const Eigen::MatrixXd& cov, const LatentClasses& m, int c, int i, int raters) {
  const double th = m.theta[static_cast<size_t>(c)][static_cast<size_t>(i)];
  const int k = 1 + c * raters + i;
  return th * (1 - th) * std::sqrt(cov(k, k));
}

// Binary ratings of `raters` raters from 2 latent classes, the rating
// probabilities of rater i those of i % 6.
PatternTable simulated_binary(int N, uint64_t seed, int raters = 6) {
  const std::vector<double> prob{0.35, 0.65};
  const std::vector<std::vector<double>> theta{{0.2, 0.3, 0.25, 0.15, 0.3, 0.2}, {0.8, 0.7, 0.85, 0.75, 0.7, 0.9}};
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> u(0, 1);
  std::vector<std::vector<int>> cases;
  for (int n = 0; n < N; ++n) {
    const size_t c = u(gen) < prob[0] ? 0 : 1;
    std::vector<int> x;
    for (int i = 0; i < raters; ++i) x.push_back(u(gen) < theta[c][static_cast<size_t>(i % 6)] ? 2 : 1);
    cases.push_back(x);
  }
  return table_of(2, cases);
}

// Binary ratings with 2 classes and thresholds per rater are the
// unrestricted 2-class latent class model: the same maximum of the
// likelihood, 2 NITEM + 1 parameters, the same standard errors of a class
// probability and of every rating probability. Holding a location fixed pins the continuum's origin and
// changes neither.
TEST(ModelFit, BinaryTwoClassesAreTheUnrestrictedLatentClassModel) {
  const PatternTable t = simulated_binary(1000, 7);
  LatentClasses em = lca_em(t, 2, 1);
  for (uint64_t seed = 2; seed <= 5; ++seed) {
    const LatentClasses other = lca_em(t, 2, seed);
    if (lca_loglikelihood(t, other) > lca_loglikelihood(t, em)) em = other;
  }
  const double LL = lca_loglikelihood(t, em);

  const Model model{2, ThresholdModel::per_rater, false, false};
  const Fit f = fit_table(model, t, 10);
  EXPECT_NEAR(f.fit.check.lik.LL, LL, 1e-5);
  EXPECT_EQ(f.fit.ic.parameters, 2 * 6 + 1);
  EXPECT_EQ(f.fit.ic.df, 64 - 1 - 13);
  EXPECT_TRUE(f.fit.check.proper()) << flag_text(f.fit.check.flags);
  const Eigen::MatrixXd cov = lca_logit_covariance(t, em);
  const double se = lca_class_probability_se(cov, em);
  for (int c = 0; c < 2; ++c) {
    ASSERT_TRUE(estimate(f.fit, "class_probabilities", c).se.has_value());
    EXPECT_NEAR(*estimate(f.fit, "class_probabilities", c).se / se, 1, 0.01);
  }
  // The classes of the two fits matched by their probability of category 2.
  for (const ResponseProbability& p : f.fit.responses) {
    if (p.category != 2) continue;
    const int i = p.rater - 1;
    const int c = std::fabs(em.theta[0][static_cast<size_t>(i)] - p.probability) <
                          std::fabs(em.theta[1][static_cast<size_t>(i)] - p.probability)
                      ? 0
                      : 1;
    EXPECT_NEAR(p.probability, em.theta[static_cast<size_t>(c)][static_cast<size_t>(i)], 1e-4);
    ASSERT_TRUE(p.se.has_value()) << p.se_note;
    EXPECT_NEAR(*p.se / lca_theta_se(cov, em, c, i, t.NITEM), 1, 0.01) << "rater " << p.rater << " class " << p.cls;
  }

  const Fit pinned = fit_table(model, t, 1, f.parm, {1});
  EXPECT_NEAR(pinned.fit.check.lik.LL, LL, 1e-5);
  EXPECT_EQ(pinned.fit.ic.parameters, 13);
  EXPECT_NEAR(*estimate(pinned.fit, "class_probabilities").se / se, 1, 0.01);
}

// The same equivalence for 40 raters, beyond the engine's tables: 2^40
// possible patterns, so the identified count comes from the sampled rows.
TEST(ModelFit, ABinaryPanelBeyondTheEnginesTablesIsTheUnrestrictedModelToo) {
  const PatternTable t = simulated_binary(1500, 11, 40);
  const double LL = lca_loglikelihood(t, lca_em(t, 2, 1, 500));
  const Fit f = fit_table({2, ThresholdModel::per_rater, false, false}, t, 3);
  EXPECT_NEAR(f.fit.check.lik.LL, LL, 1e-4);
  EXPECT_EQ(f.fit.ic.parameters, 2 * 40 + 1);
  EXPECT_TRUE(f.fit.check.proper()) << flag_text(f.fit.check.flags);
}

// A small design written out by hand: 3 classes, 4 raters, 3 categories.
RatingModel small_design(int KEQERR, int KTHRES, int KOGIVE) {
  RatingModel m;
  m.NCLASS = 3, m.NITEM = 4, m.NCAT = 3;
  m.KEQERR = KEQERR, m.KTHRES = KTHRES, m.KOGIVE = KOGIVE;
  m.NALPHA = KEQERR ? 1 : 4;
  m.NBIAS = KTHRES == 1 ? 3 : 0;
  m.NTSET = KTHRES ? 1 : 4;
  m.NPARM = 6 + m.NALPHA + m.NBIAS + 2 * m.NTSET;
  m.patterns = {{1, 1, 1, 2}, {2, 2, 1, 2}, {3, 2, 3, 3}, {1, 2, 2, 1}, {3, 3, 3, 2}};
  m.freq = {4, 7, 3, 1, 5};
  m.N = 20;
  return m;
}

// Locations, weights, alphas, biases, thresholds, in the vector's order.
std::vector<double> small_point(const RatingModel& m, std::vector<double> loc, std::vector<double> w) {
  std::vector<double> parm = loc;
  parm.insert(parm.end(), w.begin(), w.end());
  for (int a = 0; a < m.NALPHA; ++a) parm.push_back(0.9 + 0.2 * a);
  for (int b = 0; b < m.NBIAS; ++b) parm.push_back(0.3 - 0.25 * b);
  for (int t = 0; t < m.NTSET; ++t) parm.insert(parm.end(), {-0.6 + 0.1 * t, 0.8 - 0.05 * t});
  return parm;
}

// Shifting the continuum by m and stretching it by s, scaling the weights and
// numbering the classes the other way round change no probability, so
// neither the likelihood nor any canonical value.
TEST(ModelFit, TheLikelihoodAndTheCanonicalValuesIgnoreShiftStretchAndClassOrder) {
  const double shift = 0.7, stretch = 1.9;
  for (int KEQERR : {0, 1})
    for (int KTHRES : {0, 1, 2})
      for (int KOGIVE : {0, 1}) {
        const RatingModel m = small_design(KEQERR, KTHRES, KOGIVE);
        const std::vector<double> a = small_point(m, {-0.8, 0.3, 1.1}, {1, 2, 1.5});
        std::vector<double> b = a;
        for (int c = 0; c < 3; ++c) {
          b[static_cast<size_t>(c)] = (a[static_cast<size_t>(2 - c)] - shift) / stretch;
          b[static_cast<size_t>(3 + c)] = 3 * a[static_cast<size_t>(5 - c)];
        }
        for (int k = 0; k < m.NALPHA; ++k) b[static_cast<size_t>(m.errors() + k)] *= stretch;
        for (int k = 0; k < m.NBIAS; ++k) b[static_cast<size_t>(m.biases() + k)] /= stretch;
        for (int k = m.thresholds(); k < m.NPARM; ++k) b[static_cast<size_t>(k)] = (a[static_cast<size_t>(k)] - shift) / stretch;

        const std::string which = std::to_string(KEQERR) + std::to_string(KTHRES) + std::to_string(KOGIVE);
        EXPECT_NEAR(likelihood(m, a).LL, likelihood(m, b).LL, 1e-12) << which;
        const ModelPoint xa = unpack(m, a), xb = unpack(m, b);
        const std::vector<double> ca = canonical_values(m, xa, class_order(xa));
        const std::vector<double> cb = canonical_values(m, xb, class_order(xb));
        ASSERT_EQ(ca.size(), cb.size());
        for (size_t k = 0; k < ca.size(); ++k) EXPECT_NEAR(ca[k], cb[k], 1e-12) << which << " " << k;
        // The canonical locations have weighted mean 0 and weighted SD 1.
        double mean = 0, var = 0;
        for (int c = 0; c < 3; ++c) mean += ca[static_cast<size_t>(3 + c)] * ca[static_cast<size_t>(c)];
        for (int c = 0; c < 3; ++c) var += ca[static_cast<size_t>(3 + c)] * ca[static_cast<size_t>(c)] * ca[static_cast<size_t>(c)];
        EXPECT_NEAR(mean, 0, 1e-12);
        EXPECT_NEAR(var, 1, 1e-12);
        EXPECT_LT(ca[0], ca[1]);
        EXPECT_LT(ca[1], ca[2]);
      }
}

// A fit that gives an observed pattern no probability at all (rater 1 can
// never use category 1) is degenerate: LL is minus infinity, and it ranks
// after every other fit, even one that did not converge.
TEST(ModelFit, ADegenerateFitRanksLast) {
  const RatingModel m = small_design(0, 0, 0);
  const std::vector<double> proper = small_point(m, {-0.8, 0.3, 1.1}, {1, 2, 1.5});
  std::vector<double> degenerate = proper;
  degenerate[static_cast<size_t>(m.thresholds())] = -60;
  const FitCheck d = check_fit(m, degenerate, true);
  EXPECT_EQ(d.flags, std::vector<std::string>{kDegenerate});
  EXPECT_EQ(d.lik.LL, -std::numeric_limits<double>::infinity());
  const FitCheck p = check_fit(m, proper, true), stopped = check_fit(m, proper, false);
  EXPECT_TRUE(p.proper());
  EXPECT_TRUE(preferred(p, d));
  EXPECT_TRUE(preferred(stopped, d));
  EXPECT_FALSE(preferred(d, stopped));
}

// Flags of fits on their limits: a location at 15, an alpha at 10, a weight
// of 0 (an empty class); and thresholds out of order, which give an
// observed middle category a negative probability in every class.
TEST(ModelFit, ImproperSolutionsAreFlagged) {
  const RatingModel m = small_design(0, 0, 0);
  struct Case {
    int K;  // parameter number
    double value;
    std::vector<std::string> flags;
    int tier = 1;
  } cases[] = {{3, 15, {kOnLimit}},
               {1, -15, {kOnLimit}},
               {m.errors() + 2, 10, {kOnLimit}},
               {m.errors() + 1, 0.00999999977648258, {kOnLimit}},
               {5, 0, {kOnLimit, kEmptyClassFlag}},
               {5, 1e-7, {kEmptyClassFlag}},
               {m.thresholds() + 4, -0.7, {kDegenerate, kDisordered}, 3}};
  for (const Case& c : cases) {
    std::vector<double> parm = small_point(m, {-0.8, 0.3, 1.1}, {1, 2, 1.5});
    parm[static_cast<size_t>(c.K - 1)] = c.value;
    const FitCheck f = check_fit(m, parm, true);
    EXPECT_EQ(f.flags, c.flags) << c.K;
    EXPECT_EQ(f.tier(), c.tier) << c.K;
  }
}

// Starting rater A's thresholds out of order, the engine's search ends at
// negative rating probabilities: its start is flagged, and the figures are
// those of the gradient fitter, whose thresholds cannot cross, as a line
// says; no rating probability of the fit is negative.
TEST(ModelFit, ADisorderedSearchGivesItsFiguresToTheOrderedFit) {
  testing::ScratchDir dir;
  prepare(testing::carcinoma_csv(), dir.path(), {{{"A", "B", "C", "D", "E", "F", "G"}, {}}, {3, ThresholdModel::per_rater, false, false}, ""});
  ControlFile c = read_control("INPUT", read_file(dir.path("INPUT")));
  const int first = c.blocks().thresholds();
  c.start[static_cast<size_t>(first)] = 0.8;
  c.start[static_cast<size_t>(first + 1)] = -0.5;
  write_file(dir.path("INPUT"), control_text(c));
  const std::string said = fit_directory(dir.path(), {1, 1, 1, Method::stepit}, nullptr);
  EXPECT_NE(said.find("\nnote: the figures above are of the gradient fit (estimate.json); vorn's OUTPUT and START are "
                      "of the engine's search, which let thresholds cross (negative rating probabilities)\n"),
            std::string::npos)
      << said;
  EXPECT_NE(read_file(dir.path("starts.csv")).find(kDisordered), std::string::npos);
  const FittedDirectory f = load_fitted_directory(dir.path());
  EXPECT_EQ(f.fit.check.tier(), 0) << flag_text(f.fit.check.flags);
  for (const ResponseProbability& r : f.fit.responses) EXPECT_GE(r.probability, 0);
}

double normal_cdf(double z) { return 0.5 * std::erfc(-z / std::sqrt(2.0)); }

// The standard errors of the dichotomised carcinoma ratings under identical
// thresholds and equal measurement error against the spread of the
// estimates over 200 refits of data simulated from the fit.
TEST(ModelFit, StandardErrorsMatchTheSpreadOfRefitsOfSimulatedData) {
  const PatternTable t =
      read_rating_data(testing::fixture("carcinoma_dichotomised.csv"), {{"A", "B", "C", "D", "E", "F", "G"}, {"neg", "pos"}}).table;
  const Model model{2, ThresholdModel::identical, true, false};
  const Fit f = fit_table(model, t, 10);
  ASSERT_TRUE(f.fit.check.proper()) << flag_text(f.fit.check.flags);

  // The engine's values in the canonical class order: P(neg | class c) =
  // Phi(alpha (tau - lambda_c)).
  const double alpha = estimate(f.fit, "measurement_error").engine_estimate;
  const double tau = estimate(f.fit, "thresholds").engine_estimate;
  std::vector<double> prob, negative;
  for (int c = 0; c < 2; ++c) {
    prob.push_back(estimate(f.fit, "class_probabilities", c).engine_estimate);
    negative.push_back(normal_cdf(alpha * (tau - estimate(f.fit, "locations", c).engine_estimate)));
  }

  constexpr int kReplicates = 200;
  std::mt19937_64 gen(2026);
  std::uniform_real_distribution<double> u(0, 1);
  const size_t Q = f.fit.estimates.size();
  std::vector<double> sum(Q, 0.0), square(Q, 0.0);
  for (int b = 0; b < kReplicates; ++b) {
    std::vector<std::vector<int>> cases;
    for (long n = 0; n < t.cases(); ++n) {
      const size_t c = u(gen) < prob[0] ? 0 : 1;
      std::vector<int> x;
      for (int i = 0; i < t.NITEM; ++i) x.push_back(u(gen) < negative[c] ? 1 : 2);
      cases.push_back(x);
    }
    const Fit r = fit_table(model, table_of(2, cases), 3, f.parm);
    const ModelPoint x = unpack(r.model, r.parm);
    const std::vector<double> v = canonical_values(r.model, x, class_order(x));
    for (size_t k = 0; k < Q; ++k) sum[k] += v[k], square[k] += v[k] * v[k];
  }
  for (size_t k = 0; k < Q; ++k) {
    const ReportedEstimate& e = f.fit.estimates[k];
    ASSERT_TRUE(e.se.has_value()) << e.quantity.block;
    const double mean = sum[k] / kReplicates;
    const double sd = std::sqrt((square[k] - kReplicates * mean * mean) / (kReplicates - 1));
    EXPECT_NEAR(sd / *e.se, 1, 0.2) << e.quantity.block << " " << e.quantity.cls << ": sd " << sd << ", se " << *e.se;
  }
}

}  // namespace
}  // namespace vornfit

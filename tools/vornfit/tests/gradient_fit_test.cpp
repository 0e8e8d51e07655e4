// The gradient fitter and missing ratings, held against computations
// written here: central differences of the likelihood, the likelihood of an
// incomplete case as the sum over every way of completing it, G2, X2 and
// the bivariate residuals of missing ratings as direct sums over every
// pattern their raters could give, and the engine's own search on the same
// data.
#include "estimation/gradient_fit.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "commands/fit_command.h"
#include "inference/fitted_directory.h"
#include "inference/local_fit.h"
#include "model/likelihood.h"
#include "commands/prepare.h"
#include "test_files.h"

namespace vornfit {
namespace {

// 2 classes, 4 raters, 3 categories; some ratings missing (0).
RatingModel design(int KEQERR, int KTHRES, int KOGIVE, std::vector<int> fixed) {
  RatingModel cases;
  cases.NITEM = 4, cases.NCAT = 3;
  cases.patterns = {{1, 1, 1, 2}, {2, 0, 1, 2}, {3, 2, 3, 3}, {0, 2, 2, 1}, {3, 3, 0, 0}, {2, 2, 2, 2}};
  cases.freq = {4, 7, 3, 1, 5, 2};
  cases.N = 22;
  return with_design(cases, {2, KEQERR, KTHRES, KOGIVE}, std::move(fixed));
}

// Locations, weights, alphas, biases, thresholds, in the vector's order.
std::vector<double> point(const RatingModel& m) {
  std::vector<double> parm{-0.7, 0.9, 1.0, 1.6};
  for (int a = 0; a < m.NALPHA; ++a) parm.push_back(0.8 + 0.3 * a);
  for (int b = 0; b < m.NBIAS; ++b) parm.push_back(0.2 - 0.15 * b);
  for (int t = 0; t < m.NTSET; ++t) parm.insert(parm.end(), {-0.5 + 0.1 * t, 0.6 - 0.05 * t});
  return parm;
}

// The analytic gradient at x against central differences of the LL,
// within `tolerance` relative to the slope.
void expect_slopes(const RatingModel& m, const std::vector<double>& x, double tolerance, const std::string& design) {
  const std::vector<double> g = loglikelihood_gradient(m, x);
  for (int K = 1; K <= m.NPARM; ++K) {
    const double h = 1e-6;
    std::vector<double> up = x, down = x;
    up[static_cast<size_t>(K - 1)] += h;
    down[static_cast<size_t>(K - 1)] -= h;
    const double slope = (likelihood(m, up).LL - likelihood(m, down).LL) / (2 * h);
    EXPECT_NEAR(g[static_cast<size_t>(K - 1)], slope, tolerance * (1 + std::fabs(slope))) << design << " parameter " << K;
  }
}

TEST(GradientFit, TheGradientIsTheLikelihoodsSlopeInEveryModel) {
  for (int KEQERR : {0, 1})
    for (int KTHRES : {0, 1, 2})
      for (int KOGIVE : {0, 1}) {
        const RatingModel m = design(KEQERR, KTHRES, KOGIVE, {2});
        expect_slopes(m, point(m), 1e-6, std::to_string(KEQERR) + std::to_string(KTHRES) + std::to_string(KOGIVE));
      }
}

// 1000 raters: the 4 raters of design() told 250 times over, so that the
// patterns' probabilities (1e-297 on average) are below what a double holds
// with all its digits. The
// log-likelihood is held against class log-products summed here by
// log-sum-exp, and the gradient against central differences.
TEST(GradientFit, ManyRatersNeitherUnderflowNorLoseTheSlope) {
  const RatingModel few = design(1, 2, 0, {});
  RatingModel cases = few;
  cases.NITEM = 1000;
  for (std::vector<int>& x : cases.patterns) {
    std::vector<int> tiled;
    for (int k = 0; k < 250; ++k) tiled.insert(tiled.end(), x.begin(), x.end());
    x = tiled;
  }
  const RatingModel m = with_design(cases, {2, 1, 2, 0});
  const std::vector<double> x = point(m);
  const RatingProbabilities r(m, x, false);
  double LL = 0;
  for (size_t k = 0; k < m.patterns.size(); ++k) {
    std::vector<double> log_class;
    for (int c = 1; c <= m.NCLASS; ++c) {
      double s = std::log(r.prob(c));
      for (int i = 1; i <= m.NITEM; ++i) s += std::log(r.factor(i, c, m.patterns[k][static_cast<size_t>(i - 1)]));
      log_class.push_back(s);
    }
    const double top = std::fmax(log_class[0], log_class[1]);
    LL += m.freq[k] * (top + std::log(std::exp(log_class[0] - top) + std::exp(log_class[1] - top)));
  }
  ASSERT_LT(LL / m.N, std::log(1e-280));
  EXPECT_NEAR(likelihood(m, x).LL, LL, 1e-9 * std::fabs(LL));
  expect_slopes(m, x, 1e-5, "1000 raters");
}

// Calls f(x) for every pattern x that agrees with `given` where it has a
// rating (0 for none), the categories of its missing ratings running
// through 1..NCAT.
template <class F>
void each_completion(const std::vector<int>& given, int NCAT, F f) {
  std::vector<int> x = given;
  std::vector<size_t> gaps;
  for (size_t i = 0; i < x.size(); ++i)
    if (x[i] == 0) gaps.push_back(i);
  for (long code = 0; code < std::lround(std::pow(NCAT, gaps.size())); ++code) {
    long rest = code;
    for (size_t g : gaps) x[g] = 1 + static_cast<int>(rest % NCAT), rest /= NCAT;
    f(x);
  }
}

// The probability of a case with missing ratings is the sum of the
// probabilities of every complete pattern that agrees with its given ones.
double marginal_probability(const RatingProbabilities& r, const RatingModel& m, const std::vector<int>& given) {
  double P = 0;
  each_completion(given, m.NCAT, [&](const std::vector<int>& x) { P += r.pattern_probability(x.data()); });
  return P;
}

double marginal_loglikelihood(const RatingModel& m, const std::vector<double>& parm) {
  const RatingProbabilities r(m, parm, false);
  double LL = 0;
  for (size_t k = 0; k < m.patterns.size(); ++k) LL += m.freq[k] * std::log(marginal_probability(r, m, m.patterns[k]));
  return LL;
}

TEST(GradientFit, AMissingRatingIsSummedOver) {
  for (int KTHRES : {0, 1}) {
    const RatingModel m = design(0, KTHRES, 0, {});
    EXPECT_NEAR(likelihood(m, point(m)).LL, marginal_loglikelihood(m, point(m)), 1e-12) << KTHRES;
  }
}

// The carcinoma ratings with each rating removed with probability 0.2, and
// the count removed.
std::pair<std::string, size_t> carcinoma_with_a_fifth_missing() {
  std::mt19937_64 gen(20);
  std::uniform_real_distribution<double> u(0, 1);
  const std::string full = read_file(testing::carcinoma_csv());
  std::string csv;
  size_t missing = 0;
  for (size_t pos = 0, line = 0, end; (end = full.find('\n', pos)) != std::string::npos; pos = end + 1, ++line) {
    std::string row = full.substr(pos, end - pos);
    if (line > 0)
      for (size_t c = row.find(','); c != std::string::npos; c = row.find(',', c + 1))
        if (u(gen) < 0.2 && c + 1 < row.size() && row[c + 1] != ',') row.erase(c + 1, 1), ++missing;
    csv += row + "\n";
  }
  return {csv, missing};
}

// The carcinoma ratings with 20% of them removed at random: every case is
// fitted, at the maximum of the likelihood of the ratings given, and the
// fit is read back from its directory.
TEST(GradientFit, CarcinomaWithAFifthOfItsRatingsMissingFitsEveryCase) {
  testing::ScratchDir dir;
  const auto [csv, missing] = carcinoma_with_a_fifth_missing();
  write_file(dir.path("ratings.csv"), csv);
  const std::string said = prepare(dir.path("ratings.csv"), dir.path("fit"),
                                   {{{"A", "B", "C", "D", "E", "F", "G"}, {}}, {2, ThresholdModel::per_rater, false, false}, ""});
  EXPECT_NE(said.find(": 118 cases, "), std::string::npos) << said;
  EXPECT_NE(said.find(std::to_string(missing) + " ratings are missing"), std::string::npos) << said;
  fit_directory(dir.path("fit"), {8, 0, 1, Method::lbfgs}, nullptr);
  const FittedDirectory f = load_fitted_directory(dir.path("fit"));
  EXPECT_FALSE(f.engine);
  EXPECT_EQ(f.model.N, 118);
  EXPECT_EQ(f.fit.check.tier(), 0) << flag_text(f.fit.check.flags);
  EXPECT_NEAR(f.fit.check.lik.LL, marginal_loglikelihood(f.model, f.parm), 1e-9);
  const std::vector<double> g = loglikelihood_gradient(f.model, f.parm);
  for (double v : g) EXPECT_NEAR(v, 0, 1e-3);
  EXPECT_EQ(testing::error_of([&] { fit_directory(dir.path("fit"), {1, 0, 1, Method::stepit}, nullptr); }),
            dir.path("fit/patterns.csv") +
                ": the engine's search cannot fit these patterns (a rating is missing, or its tables do not hold "
                "them); fit with --method lbfgs");
}

// The same ratings under 2 classes with thresholds per rater, at the start
// values prepare writes.
struct MissingRatings {
  RatingModel m;
  std::vector<double> parm;
};
MissingRatings carcinoma_missing_a_fifth_at_its_start() {
  testing::ScratchDir dir;
  write_file(dir.path("ratings.csv"), carcinoma_with_a_fifth_missing().first);
  const PatternTable t = read_rating_data(dir.path("ratings.csv"), {{"A", "B", "C", "D", "E", "F", "G"}, {}}).table;
  const Model model{2, ThresholdModel::per_rater, false, false};
  const ControlFile c = prepared_control(model, t, data_file(t).KDATA, "test", "");
  return {with_design(cases_of(t), {2, 0, 0, 0}), c.start};
}

// G2 and X2 of missing ratings are against the saturated model of each
// missingness pattern: a pattern's expected count is its probability times
// the cases that gave ratings from just its raters, and X2 runs over every
// pattern of ratings those raters could have given, observed or not.
TEST(GradientFit, TheFitStatisticsOfMissingRatingsCountTheCasesOfEachMissingnessPattern) {
  const auto [m, parm] = carcinoma_missing_a_fifth_at_its_start();
  ASSERT_TRUE(m.has_missing());
  const RatingProbabilities r(m, parm, false);
  std::map<std::vector<bool>, double> cases;  // of each missingness pattern
  std::map<std::vector<int>, double> count;
  for (size_t k = 0; k < m.patterns.size(); ++k) {
    std::vector<bool> rated;
    for (int v : m.patterns[k]) rated.push_back(v != 0);
    cases[rated] += m.freq[k];
    count[m.patterns[k]] += m.freq[k];
  }
  ASSERT_GT(cases.size(), 10u);
  double G2 = 0, X2 = 0;
  for (const auto& [x, F] : count) {
    std::vector<bool> rated;
    for (int v : x) rated.push_back(v != 0);
    G2 += 2 * F * std::log(F / (cases[rated] * marginal_probability(r, m, x)));
  }
  for (const auto& group : cases) {
    // Every rating the group's raters could have given: its raters' gaps
    // filled in every way, the other raters (-1 until then) left missing.
    std::vector<int> open;
    for (bool rated : group.first) open.push_back(rated ? 0 : -1);
    each_completion(open, m.NCAT, [&](std::vector<int> y) {
      for (int& v : y) v = std::max(v, 0);
      const double E = group.second * marginal_probability(r, m, y);
      const auto seen = count.find(y);
      const double O = seen == count.end() ? 0 : seen->second;
      X2 += (O - E) * (O - E) / E;
    });
  }
  const Likelihood L = likelihood(m, parm);
  EXPECT_NEAR(L.G2, G2, 1e-9 * G2);
  EXPECT_NEAR(L.X2, X2, 1e-9 * X2);
}

// A pair's bivariate residual sets its observed table against the table
// expected of the cases that rated both raters of the pair.
TEST(GradientFit, ABivariateResidualIsOfTheCasesThatRatedBothRaters) {
  const auto [m, parm] = carcinoma_missing_a_fifth_at_its_start();
  const RatingProbabilities r(m, parm, false);
  const std::vector<PairResidual> residuals = bivariate_residuals(m, parm);
  ASSERT_EQ(residuals.size(), 21u);
  for (const PairResidual& pr : residuals) {
    const size_t a = static_cast<size_t>(pr.a - 1), b = static_cast<size_t>(pr.b - 1);
    double both = 0;
    std::map<std::pair<int, int>, double> observed;
    for (size_t k = 0; k < m.patterns.size(); ++k)
      if (m.patterns[k][a] != 0 && m.patterns[k][b] != 0) {
        both += m.freq[k];
        observed[{m.patterns[k][a], m.patterns[k][b]}] += m.freq[k];
      }
    ASSERT_LT(both, m.N);
    double X2 = 0;
    for (int j = 1; j <= m.NCAT; ++j)
      for (int l = 1; l <= m.NCAT; ++l) {
        std::vector<int> y(static_cast<size_t>(m.NITEM), 0);
        y[a] = j, y[b] = l;
        const double E = both * marginal_probability(r, m, y);
        const double O = observed[{j, l}];
        X2 += (O - E) * (O - E) / E;
      }
    EXPECT_NEAR(pr.X2, X2, 1e-9 * X2) << "raters " << pr.a << " and " << pr.b;
    EXPECT_EQ(pr.df, 16);
  }
}

// A fit that the evaluation limit stops has not converged, by either
// method: held against the same fit without the limit, which converges
// after n evaluations. With a limit of n / 2 it stops at the limit; with
// n + 1 it is the fit without the limit.
TEST(GradientFit, AFitStoppedByItsEvaluationLimitHasNotConverged) {
  const PatternTable t = read_rating_data(testing::carcinoma_csv(), {{"A", "B", "C", "D", "E", "F", "G"}, {}}).table;
  const DataFile d = data_file(t);
  const ControlFile prepared = prepared_control({3, ThresholdModel::per_rater, false, false}, t, d.KDATA, "test", "");
  const auto fit = [&](Method method, int32_t MAXEV) {
    ControlFile c = prepared;
    c.MAXEV = MAXEV;
    const StartsRun run = fit_all({{0, 1, control_text(c), 0}}, {fit_data(t, d.KDATA)}, 1, {1, method, false});
    EXPECT_EQ(run.results.front().status, 0) << run.results.front().error;
    return run.results.front();
  };
  for (Method method : {Method::lbfgs, Method::stepit}) {
    const StartFit free = fit(method, prepared.MAXEV);
    ASSERT_TRUE(free.converged) << method_name(method);
    const int32_t n = free.evaluations;
    ASSERT_GT(n, 10) << method_name(method);
    ASSERT_LT(n, prepared.MAXEV) << method_name(method);

    const StartFit stopped = fit(method, n / 2);
    EXPECT_FALSE(stopped.converged) << method_name(method);
    EXPECT_EQ(stopped.evaluations, n / 2) << method_name(method);
    EXPECT_FALSE(stopped.check.converged) << method_name(method);
    EXPECT_TRUE(stopped.check.has(kNotConverged)) << method_name(method) << ": " << flag_text(stopped.check.flags);

    const StartFit room = fit(method, n + 1);
    EXPECT_TRUE(room.converged) << method_name(method);
    EXPECT_EQ(room.evaluations, n) << method_name(method);
    EXPECT_EQ(room.parm, free.parm) << method_name(method);
  }
}

// Both methods reach the same best fit of the examples; the gradient
// fitter's is finished by the engine's own run.
TEST(GradientFit, BothMethodsReachTheSameBestFit) {
  const struct {
    const char* csv;
    RatingOptions ratings;
    Model model;
  } cases[] = {
      {"carcinoma", {{"A", "B", "C", "D", "E", "F", "G"}, {}}, {3, ThresholdModel::per_rater, false, false}},
      {"dichotomised", {{"A", "B", "C", "D", "E", "F", "G"}, {"neg", "pos"}}, {2, ThresholdModel::bias, true, true}},
  };
  for (const auto& c : cases) {
    const std::string path = std::string(c.csv) == "carcinoma" ? testing::carcinoma_csv()
                                                                  : testing::fixture("carcinoma_dichotomised.csv");
    const PatternTable t = read_rating_data(path, c.ratings).table;
    const ChosenFit lbfgs = fit_patterns(c.model, t, {16, 0, 1, Method::lbfgs}, nullptr);
    const ChosenFit stepit = fit_patterns(c.model, t, {16, 0, 1, Method::stepit}, nullptr);
    EXPECT_NEAR(lbfgs.fit.check.lik.LL, stepit.fit.check.lik.LL, 1e-6) << c.csv;
    EXPECT_TRUE(lbfgs.files.has_value()) << c.csv;
    EXPECT_EQ(lbfgs.run.results.front().method, Method::lbfgs);
  }
}

}  // namespace
}  // namespace vornfit

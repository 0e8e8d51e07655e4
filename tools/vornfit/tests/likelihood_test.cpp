// The likelihood kernel held against computations written here and the
// product path it replaces: the ogive against the engine's own, the LL and
// gradient against RatingProbabilities' pattern products and against
// Richardson-extrapolated central differences, with missing ratings, rating
// probabilities of 0 and a kernel reused from one point to the next.
#include "model/likelihood.h"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "run/engine.h"

namespace vornfit {
namespace {

// In the tails exp(-z^2 / 2) has a relative error of about z^2 / 2 units of
// the last place in double, whatever the order of the operations.
TEST(Likelihood, TheOgiveIsTheEnginesInDouble) {
  for (double z : {-30.0, -9.0, -4.0, -1.5, -0.3, -1e-9, 0.0, 1e-9, 0.2, 1.0, 2.5, 6.0, 12.0, 30.0}) {
    const double ulps = 4e-16 * (2 + z * z / 2);
    const OgiveValue n = ogive(false, z);
    EXPECT_NEAR(n.G, vorn::normal_ogive(z), ulps * vorn::normal_ogive(z)) << z;
    EXPECT_NEAR(n.slope, vorn::normal_ogive_slope(z), ulps * vorn::normal_ogive_slope(z)) << z;
    const OgiveValue l = ogive(true, z);
    const long double G = vorn::logistic_ogive(z, 0, 0, 1), not_G = vorn::logistic_ogive(-z, 0, 0, 1);
    EXPECT_NEAR(l.G, static_cast<double>(G), ulps * static_cast<double>(G)) << z;
    const double slope = static_cast<double>(vorn::kLogisticScale * G * not_G);
    EXPECT_NEAR(l.slope, slope, ulps * slope) << z;
  }
  // Beyond the range of exp: the limits, with no slope.
  EXPECT_EQ(ogive(true, -1e4).G, 0.0);
  EXPECT_EQ(ogive(true, -1e4).slope, 0.0);
  EXPECT_EQ(ogive(true, 1e4).G, 1.0);
}

// 3 classes, 5 raters, 4 categories, a third of the patterns with missing
// ratings (0).
RatingModel design(int KEQERR, int KTHRES, int KOGIVE) {
  RatingModel cases;
  cases.NITEM = 5, cases.NCAT = 4;
  cases.patterns = {{1, 1, 1, 2, 1}, {2, 0, 1, 2, 3}, {3, 2, 3, 3, 4}, {0, 2, 2, 1, 0}, {4, 3, 0, 0, 4},
                    {2, 2, 2, 2, 2}, {4, 4, 3, 4, 4}, {1, 2, 1, 1, 2}, {0, 0, 0, 0, 3}};
  cases.freq = {4, 7, 3, 1, 5, 2, 6, 3, 1};
  for (double f : cases.freq) cases.N += f;
  return with_design(cases, {3, KEQERR, KTHRES, KOGIVE});
}

std::vector<double> point(const RatingModel& m) {
  std::vector<double> parm{-1.23, 0.37, 1.61, 1.0, 1.7, 0.6};
  for (int a = 0; a < m.NALPHA; ++a) parm.push_back(0.8 + 0.15 * a);
  for (int b = 0; b < m.NBIAS; ++b) parm.push_back(0.21 - 0.13 * b);
  for (int t = 0; t < m.NTSET; ++t) parm.insert(parm.end(), {-0.71 + 0.1 * t, 0.13 - 0.05 * t, 0.97 + 0.07 * t});
  return parm;
}

// The least |tau + b - lambda| of any rater, class and threshold: the
// engine's normal ogive steps by 5e-8 where it is 0 (ERFCC(0) is not 1), so
// differences must not cross it.
double least_distance(const RatingModel& m, const std::vector<double>& parm) {
  const ModelPoint x = unpack(m, parm);
  double least = INFINITY;
  for (int i = 1; i <= m.NITEM; ++i)
    for (double lambda : x.location)
      for (int j = 2; j <= m.NCAT; ++j)
        least = std::fmin(least, std::fabs(x.thresh[static_cast<size_t>(m.set_of(i) - 1)][static_cast<size_t>(j)] +
                                           x.bias[static_cast<size_t>(i - 1)] - lambda));
  return least;
}

// LL and gradient by the products of RatingProbabilities, pattern by pattern.
double by_products(const RatingModel& m, const std::vector<double>& parm, std::vector<double>& g) {
  const RatingProbabilities r(m, parm, true);
  g.assign(static_cast<size_t>(m.NPARM), 0.0);
  double LL = 0;
  for (size_t k = 0; k < m.patterns.size(); ++k) LL += m.freq[k] * r.add_log_gradient(m.patterns[k].data(), m.freq[k], g);
  return LL;
}

// d LL / d PARM(K) by central differences at h and h / 2, extrapolated.
double slope_of(const RatingModel& m, std::vector<double> x, int K) {
  auto diff = [&](double h) {
    std::vector<double> up = x, down = x;
    up[static_cast<size_t>(K - 1)] += h;
    down[static_cast<size_t>(K - 1)] -= h;
    return (likelihood(m, up).LL - likelihood(m, down).LL) / (2 * h);
  };
  return (4 * diff(5e-5) - diff(1e-4)) / 3;
}

void expect_same_gradient(const std::vector<double>& a, const std::vector<double>& b, double tolerance, const std::string& what) {
  ASSERT_EQ(a.size(), b.size());
  double scale = 0;
  for (double v : b) scale = std::fmax(scale, std::fabs(v));
  for (size_t K = 0; K < a.size(); ++K) EXPECT_NEAR(a[K], b[K], tolerance * scale) << what << " parameter " << K + 1;
}

// Every design of one measurement error or many, each threshold model and
// both ogives, at its point, with its name.
template <class Check>
void for_each_design(Check check) {
  for (int KEQERR : {0, 1})
    for (int KTHRES : {0, 1, 2})
      for (int KOGIVE : {0, 1}) {
        const RatingModel m = design(KEQERR, KTHRES, KOGIVE);
        check(std::to_string(KEQERR) + std::to_string(KTHRES) + std::to_string(KOGIVE), m, point(m));
      }
}

TEST(Likelihood, TheKernelIsTheProductPathAndTheSlopeInEveryModel) {
  for_each_design([](const std::string& which, const RatingModel& m, const std::vector<double>& x) {
    std::vector<double> g, reference;
    LikelihoodKernel kernel(m);
    const double LL = kernel.value_and_gradient(x, g);
    const double LL_products = by_products(m, x, reference);
    EXPECT_NEAR(LL, LL_products, 1e-14 * std::fabs(LL)) << which;
    EXPECT_EQ(LL, kernel.likelihood(x).LL) << which;
    expect_same_gradient(g, reference, 1e-13, which);
    ASSERT_GT(least_distance(m, x), 1e-2) << which;
    std::vector<double> slopes;
    for (int K = 1; K <= m.NPARM; ++K) slopes.push_back(slope_of(m, x, K));
    expect_same_gradient(g, slopes, 1e-9, which + " differences");
  });
}

// A class far out gives some ratings a probability of exactly 0: those
// patterns take the product path, the others the counts, and the sum is
// still the gradient.
TEST(Likelihood, ARatingProbabilityOf0IsTakenByProducts) {
  for (int KOGIVE : {0, 1}) {
    const RatingModel m = design(1, 0, KOGIVE);
    std::vector<double> x = point(m);
    x[2] = 600;  // class 3: every rater's lower categories out of reach
    const RatingProbabilities r(m, x, false);
    ASSERT_EQ(r.p(1, 3, 1), 0.0) << KOGIVE;
    std::vector<double> g, reference;
    LikelihoodKernel kernel(m);
    const double LL = kernel.value_and_gradient(x, g);
    EXPECT_NEAR(LL, by_products(m, x, reference), 1e-14 * std::fabs(LL)) << KOGIVE;
    expect_same_gradient(g, reference, 1e-13, "0 probability " + std::to_string(KOGIVE));
  }
}

TEST(Likelihood, AKernelReusedGivesWhatAFreshOneGives) {
  const RatingModel m = design(0, 1, 0);
  const std::vector<double> x = point(m);
  std::vector<double> y = x;
  y[2] = 600;  // one point that takes the product path, between two that do not
  LikelihoodKernel kernel(m);
  std::vector<double> first, between, again;
  const double LL = kernel.value_and_gradient(x, first);
  kernel.value_and_gradient(y, between);
  EXPECT_EQ(kernel.value_and_gradient(x, again), LL);
  EXPECT_EQ(again, first);
  EXPECT_EQ(kernel.likelihood(x), likelihood(m, x));
}

// A pattern the model rules out: minus infinity, the gradient 0.
TEST(Likelihood, APatternRuledOutGivesMinusInfinity) {
  RatingModel m = design(1, 0, 1);
  std::vector<double> x = point(m);
  for (int c = 0; c < 3; ++c) x[static_cast<size_t>(c)] = 600;  // no class gives rater 1 category 1
  std::vector<double> g;
  EXPECT_EQ(LikelihoodKernel(m).value_and_gradient(x, g), -std::numeric_limits<double>::infinity());
  EXPECT_EQ(g, std::vector<double>(static_cast<size_t>(m.NPARM), 0.0));
}

}  // namespace
}  // namespace vornfit

namespace vornfit {
namespace {

// The analytic Hessian against central differences of the analytic
// gradient at h = 1e-5, the steps the information took before: their
// truncation error (h^2 / 6 times a third derivative) and rounding (1e-16
// of the gradient's terms over h) are each below 1e-9 of the largest
// entry, so 1e-7 leaves room for both while a term missing or wrong moves
// entries by their own size. Patterns split into ranges sum to the whole.
TEST(Likelihood, TheHessianIsTheGradientsSlopeInEveryModel) {
  for_each_design([](const std::string& which, const RatingModel& m, const std::vector<double>& x) {
    const Eigen::MatrixXd H = loglikelihood_hessian(m, x, 0, m.patterns.size());
    const Eigen::MatrixXd split = loglikelihood_hessian(m, x, 0, 4) + loglikelihood_hessian(m, x, 4, m.patterns.size());
    EXPECT_LT((H - split).cwiseAbs().maxCoeff(), 1e-12 * H.cwiseAbs().maxCoeff()) << which;
    Eigen::MatrixXd D(m.NPARM, m.NPARM);
    for (int K = 1; K <= m.NPARM; ++K) {
      const double h = 1e-5;
      std::vector<double> up = x, down = x;
      up[static_cast<size_t>(K - 1)] += h;
      down[static_cast<size_t>(K - 1)] -= h;
      const std::vector<double> a = loglikelihood_gradient(m, up), b = loglikelihood_gradient(m, down);
      for (int L = 1; L <= m.NPARM; ++L) D(L - 1, K - 1) = (a[static_cast<size_t>(L - 1)] - b[static_cast<size_t>(L - 1)]) / (2 * h);
    }
    const double scale = D.cwiseAbs().maxCoeff();
    for (int K = 0; K < m.NPARM; ++K)
      for (int L = 0; L < m.NPARM; ++L) EXPECT_NEAR(H(K, L), D(K, L), 1e-7 * scale) << which << " " << K + 1 << "," << L + 1;
  });
}

// Where a rating probability is 0 (a class far out) and with many raters
// (class products below what a double holds), the posterior is taken in
// logarithms.
TEST(Likelihood, TheHessianHoldsAtAZeroAndWithManyRaters) {
  const RatingModel m = design(1, 0, 0);
  std::vector<double> x = point(m);
  x[2] = 600;
  const Eigen::MatrixXd H = loglikelihood_hessian(m, x, 0, m.patterns.size());
  EXPECT_TRUE(H.allFinite());
  RatingModel cases = m;
  cases.NITEM = 500;
  for (std::vector<int>& p : cases.patterns) {
    std::vector<int> tiled;
    for (int k = 0; k < 100; ++k) tiled.insert(tiled.end(), p.begin(), p.end());
    p = tiled;
  }
  const RatingModel many = with_design(cases, {3, 1, 2, 0});
  const std::vector<double> y = point(many);
  const Eigen::MatrixXd W = loglikelihood_hessian(many, y, 0, many.patterns.size());
  ASSERT_TRUE(W.allFinite());
  // The kernel's products, carried by powers of 2, against the products in
  // long double.
  std::vector<double> g, reference;
  const double LL = LikelihoodKernel(many).value_and_gradient(y, g);
  EXPECT_NEAR(LL, by_products(many, y, reference), 1e-13 * std::fabs(LL));
  expect_same_gradient(g, reference, 1e-12, "500 raters");
  // Its diagonal by differences of the gradient.
  for (int K = 1; K <= many.NPARM; ++K) {
    const double h = 1e-5;
    std::vector<double> up = y, down = y;
    up[static_cast<size_t>(K - 1)] += h;
    down[static_cast<size_t>(K - 1)] -= h;
    const double d = (loglikelihood_gradient(many, up)[static_cast<size_t>(K - 1)] -
                      loglikelihood_gradient(many, down)[static_cast<size_t>(K - 1)]) / (2 * h);
    EXPECT_NEAR(W(K - 1, K - 1), d, 1e-6 * std::fabs(d) + 1e-9) << K;
  }
}

}  // namespace
}  // namespace vornfit

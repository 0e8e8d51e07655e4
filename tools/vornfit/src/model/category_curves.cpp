/*
 * Obtains a rater's category probabilities as differences of cumulative probabilities at
 * successive thresholds. Raters may share thresholds or errors, so both are looked up through the
 * model's set numbers, while the bias is read by rater.
 */
#include "model/category_curves.h"

#include "run/engine.h"

namespace vornfit {
namespace {

using LD = long double;

double bias_of(const ModelPoint& x, int i) { return x.bias[static_cast<size_t>(i - 1)]; }
const std::vector<double>& thresholds_of(const RatingModel& m, const ModelPoint& x, int i) {
  return x.thresh[static_cast<size_t>(m.set_of(i) - 1)];
}

// The probability of a rating below the threshold tau.
LD cumulative(const RatingModel& m, const ModelPoint& x, int i, double theta, double tau) {
  const double alpha = x.alpha[static_cast<size_t>(m.alpha_of(i) - 1)];
  const double b = bias_of(x, i);
  if (m.logistic()) return vorn::logistic_ogive(tau, b, theta, alpha);
  return vorn::normal_ogive(static_cast<double>(((static_cast<LD>(tau) + b) - theta) * alpha));
}

}  // namespace

std::vector<double> category_probabilities(const RatingModel& m, const ModelPoint& x, int i, double theta) {
  const std::vector<double>& tau = thresholds_of(m, x, i);
  std::vector<double> p;
  LD below = 0;
  for (int j = 2; j <= m.NCAT; ++j) {
    const LD G = cumulative(m, x, i, theta, tau[static_cast<size_t>(j)]);
    // Cumulative values 0.2 and 0.7 give categories 0.2, 0.5 and 0.3. The differences telescope,
    // so they add up to 1 apart from rounding; thresholds must rise with j, or a difference turns
    // negative.
    p.push_back(static_cast<double>(G - below));
    below = G;
  }
  p.push_back(static_cast<double>(1 - below));
  return p;
}

// At theta = tau + b the normal ogive's argument is 0, whatever alpha is.
double threshold_position(const RatingModel& m, const ModelPoint& x, int i, int j) {
  return thresholds_of(m, x, i)[static_cast<size_t>(j)] + bias_of(x, i);
}

}  // namespace vornfit

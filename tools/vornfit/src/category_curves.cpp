/*
 * Computes a rater's category probabilities at a trait value as differences of cumulative
 * probabilities at successive thresholds, under either ogive.
 */
#include "category_curves.h"

#include "model/item_ogive.h"
#include "model/ogive.h"

namespace vornfit {
namespace {

using vorn::LD;

// The probability of a rating below the threshold tau.
LD cumulative(const vorn::RunState& st, int i, double theta, double tau) {
  const double alpha = vorn::item_alpha(st, i);
  const double b = vorn::item_bias(st, i);
  if (st.KOGIVE != 0) return vorn::logistic_ogive(tau, b, theta, alpha);
  return vorn::PHI1(static_cast<double>(((static_cast<LD>(tau) + b) - theta) * alpha));
}

}  // namespace

std::vector<double> category_probabilities(const vorn::RunState& st, int i, double theta) {
  const double* tau = vorn::item_thresholds(st, i);
  std::vector<double> p;
  LD below = 0;
  // Thresholds sit at indices 2 to NCAT, so 4 categories use tau[2] to tau[4]; category j lands at
  // p[j - 1].
  for (int j = 2; j <= st.NCAT; ++j) {
    const LD G = cumulative(st, i, theta, tau[j]);
    p.push_back(static_cast<double>(G - below));
    below = G;
  }
  // The top category takes the remainder, so the differences telescope to 1.
  p.push_back(static_cast<double>(1 - below));
  return p;
}

double threshold_position(const vorn::RunState& st, int i, int j) {
  return vorn::item_thresholds(st, i)[j] + vorn::item_bias(st, i);
}

}  // namespace vornfit

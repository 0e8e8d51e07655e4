/*
 * Computes the posterior of each class for one rating pattern, with the most probable class and
 * the mean location.
 */
#include "pattern_class.h"

namespace vornfit {

PatternClass classify_pattern(const RatingProbabilities& r, const int* pattern, const std::vector<int>& order,
                              const std::vector<double>& locations) {
  PatternClass pc;
  double P = 0;
  for (int c : order) {
    double Q = r.prob(c);
    for (size_t i = 0; i < r.raters(); ++i) Q *= r.factor(static_cast<int>(i) + 1, c, pattern[i]);
    pc.posterior.push_back(Q);
    P += Q;
  }
  // Written this way round so that a NaN sum also ends here, before the division.
  if (!(P > 0)) {
    pc.posterior.assign(order.size(), 0.0);
    return pc;
  }
  for (size_t k = 0; k < order.size(); ++k) {
    double& q = pc.posterior[k];
    q /= P;
    pc.score += q * locations[k];
    // A tie keeps the earlier class in `order`; cls is the position there, from 1.
    if (q > pc.probability) pc.cls = static_cast<int>(k) + 1, pc.probability = q;
  }
  return pc;
}

}  // namespace vornfit

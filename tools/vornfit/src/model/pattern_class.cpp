/*
 * Reduces a pattern's posterior over the classes to its modal class and its posterior mean
 * location, in one pass.
 */
#include "model/pattern_class.h"

namespace vornfit {

PatternClass classify_pattern(const RatingProbabilities& r, const int* pattern, const std::vector<int>& order,
                              const std::vector<double>& locations, const double* prior) {
  PatternClass pc;
  pc.posterior = r.posterior(pattern, order, prior);
  for (size_t k = 0; k < order.size(); ++k) {
    const double q = pc.posterior[k];
    pc.score += q * locations[k];
    // Strictly greater: a tie keeps the lower canonical class, and a posterior of zeros leaves
    // class 0.
    if (q > pc.probability) pc.cls = static_cast<int>(k) + 1, pc.probability = q;
  }
  return pc;
}

}  // namespace vornfit

/*
 * Sums the observed patterns' contributions to the log-likelihood, the fit statistics and the
 * gradient, with the cell probabilities built once per parameter vector. The two main passes part
 * ways at a pattern the model rules out: the statistics carry on to the last pattern, while the
 * gradient pass gives up at once.
 */
#include "likelihood.h"

#include <cmath>
#include <limits>

namespace vornfit {

Likelihood likelihood(const RatingModel& m, const std::vector<double>& parm) {
  const RatingProbabilities r(m, parm, false);
  Likelihood L;
  L.smallest_expected = std::numeric_limits<double>::infinity();
  double pearson = 0;
  const std::vector<double> group = m.missingness_totals();
  for (size_t k = 0; k < m.patterns.size(); ++k) {
    const double F = m.freq[k];
    const double P = r.pattern_probability(m.patterns[k].data());
    const double E = P * group[k];
    L.smallest_expected = std::fmin(L.smallest_expected, E);
    // Carrying on, not returning, lets smallest_expected cover the remaining patterns; the
    // infinities survive later finite additions.
    if (E <= 0) {
      L.LL = -std::numeric_limits<double>::infinity();
      L.G2 = L.X2 = std::numeric_limits<double>::infinity();
      continue;
    }
    L.LL += F * std::log(P);
    L.G2 += 2 * F * std::log(F / E);
    pearson += F * F / E;
  }
  // With F = 6, 4 and E = 5, 5 this is 7.2 + 3.2 - 10 = 0.4.
  if (std::isfinite(L.LL)) L.X2 = pearson - m.N;
  return L;
}

double loglikelihood_and_gradient(const RatingModel& m, const std::vector<double>& parm, std::vector<double>& gradient) {
  const RatingProbabilities r(m, parm, true);
  gradient.assign(static_cast<size_t>(m.NPARM), 0.0);
  double LL = 0;
  for (size_t k = 0; k < m.patterns.size(); ++k) {
    const int* x = m.patterns[k].data();
    const double P = r.pattern_probability(x);
    // The negated test also catches a NaN. Earlier patterns have already added to the gradient, so
    // it is cleared again.
    if (!(P > 0)) {
      gradient.assign(static_cast<size_t>(m.NPARM), 0.0);
      return -std::numeric_limits<double>::infinity();
    }
    LL += m.freq[k] * std::log(P);
    r.add_pattern_gradient(x, m.freq[k] / P, gradient);
  }
  return LL;
}

std::vector<double> loglikelihood_gradient(const RatingModel& m, const std::vector<double>& parm) {
  std::vector<double> g;
  loglikelihood_and_gradient(m, parm, g);
  return g;
}

}  // namespace vornfit

#include "model/likelihood.h"

#include <cmath>
#include <limits>

namespace vornfit {
namespace {

// ln of each rating's observed share among the ratings of its rater:
// [rater - 1][category - 1].
std::vector<std::vector<double>> log_rating_shares(const RatingModel& m) {
  std::vector<std::vector<double>> share(static_cast<size_t>(m.NITEM), std::vector<double>(static_cast<size_t>(m.NCAT), 0.0));
  for (size_t k = 0; k < m.patterns.size(); ++k)
    for (size_t i = 0; i < share.size(); ++i)
      if (const int j = m.patterns[k][i]; j > 0) share[i][static_cast<size_t>(j - 1)] += m.freq[k];
  for (std::vector<double>& rater : share) {
    double given = 0;
    for (double n : rater) given += n;
    for (double& n : rater) n = std::log(n / given);
  }
  return share;
}

double log_independence_probability(const std::vector<std::vector<double>>& log_share, const std::vector<int>& x) {
  double s = 0;
  for (size_t i = 0; i < x.size(); ++i)
    if (x[i] > 0) s += log_share[i][static_cast<size_t>(x[i] - 1)];
  return s;
}

}  // namespace

Likelihood likelihood(const RatingModel& m, const std::vector<double>& parm) {
  const RatingProbabilities r(m, parm, false);
  Likelihood L;
  L.least_log_ratio = std::numeric_limits<double>::infinity();
  double pearson = 0;
  const std::vector<double> group = m.missingness_totals();
  const std::vector<std::vector<double>> log_share = log_rating_shares(m);
  for (size_t k = 0; k < m.patterns.size(); ++k) {
    const double F = m.freq[k];
    const double P = r.pattern_probability(m.patterns[k].data());
    const bool direct = P >= kLeastDirect;
    const double logP = direct ? std::log(P) : r.log_pattern_probability(m.patterns[k].data());
    L.least_log_ratio = std::fmin(L.least_log_ratio, logP - log_independence_probability(log_share, m.patterns[k]));
    if (!(logP > -std::numeric_limits<double>::infinity())) {
      L.LL = -std::numeric_limits<double>::infinity();
      L.G2 = L.X2 = std::numeric_limits<double>::infinity();
      continue;
    }
    // With many raters only the logarithm of E keeps its digits, and X2 is
    // then beyond any double.
    const double E = (direct ? P : std::exp(logP)) * group[k];
    L.LL += F * logP;
    L.G2 += 2 * F * (E >= kLeastDirect ? std::log(F / E) : std::log(F) - std::log(group[k]) - logP);
    pearson += F * F / E;
  }
  if (std::isfinite(L.LL)) L.X2 = pearson - m.N;
  return L;
}

double loglikelihood_and_gradient(const RatingModel& m, const std::vector<double>& parm, std::vector<double>& gradient) {
  const RatingProbabilities r(m, parm, true);
  gradient.assign(static_cast<size_t>(m.NPARM), 0.0);
  double LL = 0;
  for (size_t k = 0; k < m.patterns.size(); ++k) {
    const double logP = r.add_log_gradient(m.patterns[k].data(), m.freq[k], gradient);
    if (!(logP > -std::numeric_limits<double>::infinity())) {
      gradient.assign(static_cast<size_t>(m.NPARM), 0.0);
      return -std::numeric_limits<double>::infinity();
    }
    LL += m.freq[k] * logP;
  }
  return LL;
}

std::vector<double> loglikelihood_gradient(const RatingModel& m, const std::vector<double>& parm) {
  std::vector<double> g;
  loglikelihood_and_gradient(m, parm, g);
  return g;
}

}  // namespace vornfit

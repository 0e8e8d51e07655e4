/*
 * Measures a fit from its parameter vector in two ways. The residuals compare, pair by pair, the
 * observed two-way tables with those the classes imply, and come back with the worst pair first.
 * The classification part weights each response pattern's posterior by its frequency and averages
 * over the m.N cases. Both build RatingProbabilities once and reuse it for all pairs or patterns.
 */
#include "inference/local_fit.h"

#include <algorithm>
#include <cmath>

#include "inference/pair_tables.h"
#include "model/pattern_class.h"

namespace vornfit {

PairResidual pair_residual(const RatingModel& m, const RatingProbabilities& r, int a, int b,
                           const std::vector<double>& observed) {
  const size_t J = static_cast<size_t>(m.NCAT);
  // The cases that rated both.
  double both = 0;
  for (double v : observed) both += v;
  PairResidual pr{a, b, 0, (m.NCAT - 1) * (m.NCAT - 1)};
  for (int j = 1; j <= m.NCAT; ++j)
    for (int k = 1; k <= m.NCAT; ++k) {
      double E = 0;
      // Within a class the two ratings are independent, so the joint probability is the product,
      // summed over the classes by their weights.
      for (int c = 1; c <= m.NCLASS; ++c) E += r.prob(c) * r.p(a, c, j) * r.p(b, c, k);
      E *= both;
      const double O = observed[static_cast<size_t>(j - 1) * J + static_cast<size_t>(k - 1)];
      if (E > 0) pr.X2 += (O - E) * (O - E) / E;
    }
  return pr;
}

void sort_residuals(std::vector<PairResidual>& pairs) {
  std::stable_sort(pairs.begin(), pairs.end(), [](const PairResidual& x, const PairResidual& y) { return x.ratio() > y.ratio(); });
}

std::vector<PairResidual> bivariate_residuals(const RatingModel& m, const std::vector<double>& parm) {
  const RatingProbabilities r(m, parm, false);
  std::vector<PairResidual> pairs;
  for_each_pair_table(m, [&](int a, int b, const std::vector<double>& observed) {
    pairs.push_back(pair_residual(m, r, a, b, observed));
  });
  sort_residuals(pairs);
  return pairs;
}

ClassificationQuality classification_quality(const RatingModel& m, const std::vector<double>& parm,
                                             const std::vector<int>& order) {
  const RatingProbabilities r(m, parm, false);
  const size_t C = order.size();
  ClassificationQuality q;
  std::vector<double> posterior_sum(C, 0.0), assigned(C, 0.0);
  double entropy = 0, largest = 0;
  for (size_t p = 0; p < m.patterns.size(); ++p) {
    const PatternClass pc = classify_pattern(r, m.patterns[p].data(), order, std::vector<double>(C, 0.0));
    const double F = m.freq[p];
    // A posterior of 0 adds nothing; evaluating 0 * log(0) would turn the whole sum into NaN.
    for (double v : pc.posterior) entropy -= v > 0 ? F * v * std::log(v) : 0;
    largest += F * pc.probability;
    // A pattern without an assigned class still counts in the entropy and in `largest`, but in no
    // class's average.
    if (pc.cls > 0) {
      posterior_sum[static_cast<size_t>(pc.cls - 1)] += F * pc.probability;
      assigned[static_cast<size_t>(pc.cls - 1)] += F;
    }
  }
  // A single class would divide by ln 1 = 0. For two classes and one case with posteriors 0.9 and
  // 0.1, the entropy is 0.325 and the result 1 - 0.325 / 0.693 = 0.53.
  q.entropy_R2 = C > 1 ? 1 - entropy / (m.N * std::log(static_cast<double>(C))) : 1;
  q.misclassified = 1 - largest / m.N;
  for (size_t c = 0; c < C; ++c) {
    q.average_posterior.push_back(assigned[c] > 0 ? posterior_sum[c] / assigned[c] : NAN);
    q.assigned.push_back(assigned[c] / m.N);
  }
  return q;
}

}  // namespace vornfit

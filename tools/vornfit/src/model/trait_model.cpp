/*
 * Turns the located class model into a quadrature over a standard normal trait. The rule's nodes
 * and weights fill the first two blocks of the parameter vector, held fixed, and the rater part
 * follows them, so at_nodes joins what trait_parameters cuts off. Latent points taken at such a
 * vector give a case's posterior score; the correlations need only each rater's alpha.
 */
#include "model/trait_model.h"

#include <cmath>
#include <numbers>

#include "run/engine.h"

namespace vornfit {

QuadratureRule trait_rule(double step, double reach) {
  QuadratureRule r;
  const int half = static_cast<int>(std::lround(reach / step));
  double total = 0;
  // Integer steps keep the nodes symmetric about an exact 0: reach 9 and step 0.03 give half =
  // 300, so 601 nodes.
  for (int k = -half; k <= half; ++k) {
    const double x = k * step;
    r.nodes.push_back(x);
    total += r.weights.emplace_back(std::exp(-0.5 * x * x));
  }
  // The sum stands in for the density's constant and the step, both left out above.
  for (double& w : r.weights) w /= total;
  return r;
}

RatingModel trait_design(RatingModel cases, const Model& design, const QuadratureRule& rule) {
  const ModelSwitches s = switches_of(design);
  cases.KEQERR = s.KEQERR;
  cases.KTHRES = s.KTHRES;
  cases.KOGIVE = s.KOGIVE;
  return on_rule(cases, rule);
}

RatingModel on_rule(const RatingModel& m, const QuadratureRule& rule) {
  ModelSwitches s{static_cast<int32_t>(rule.nodes.size()), m.KEQERR, m.KTHRES, m.KOGIVE};
  std::vector<int> held;
  // Locations, then weights: 601 nodes hold parameters 1 to 1202.
  for (int K = 1; K <= 2 * s.NCLASS; ++K) held.push_back(K);
  return with_design(m, s, std::move(held));
}

std::vector<double> trait_parameters(const RatingModel& m, const std::vector<double>& parm) {
  return {parm.begin() + m.errors(), parm.end()};
}

std::vector<double> at_nodes(const QuadratureRule& rule, const std::vector<double>& trait_parm) {
  std::vector<double> parm = rule.nodes;
  parm.insert(parm.end(), rule.weights.begin(), rule.weights.end());
  parm.insert(parm.end(), trait_parm.begin(), trait_parm.end());
  return parm;
}

LatentPoints trait_points(const RatingModel& m, const std::vector<double>& parm) {
  std::vector<int> nodes(static_cast<size_t>(m.NCLASS));
  for (size_t c = 0; c < nodes.size(); ++c) nodes[c] = static_cast<int>(c) + 1;
  return class_points(m, parm, nodes);
}

TraitScore trait_score(const LatentPoints& points, const std::vector<double>& nodes, const std::vector<int>& pattern) {
  // Products in logarithms: with many raters a node's product may pass
  // below what a double holds.
  std::vector<double> log_q(static_cast<size_t>(points.points()));
  double top = -INFINITY;
  for (int t = 0; t < points.points(); ++t) {
    double l = std::log(points.weight[static_cast<size_t>(t)]);
    for (int i = 1; i <= points.raters; ++i)
      if (const int j = pattern[static_cast<size_t>(i - 1)]; j > 0) l += std::log(points.p(i, t, j));
    top = std::fmax(top, log_q[static_cast<size_t>(t)] = l);
  }
  // Every node gave some rating probability 0, so there is no posterior to average.
  if (!std::isfinite(top)) return {NAN, NAN};
  double total = 0, mean = 0, square = 0;
  for (int t = 0; t < points.points(); ++t) {
    // The largest term becomes 1, so total cannot underflow to 0; the shift cancels in the ratios.
    const double q = std::exp(log_q[static_cast<size_t>(t)] - top), x = nodes[static_cast<size_t>(t)];
    total += q;
    mean += q * x;
    square += q * x * x;
  }
  mean /= total;
  // Rounding can take a tiny variance below 0, where the root would be NaN.
  return {mean, std::sqrt(std::fmax(0.0, square / total - mean * mean))};
}

double error_variance(bool logistic, double alpha) {
  if (!logistic) return 1 / (alpha * alpha);
  const double s = vorn::kLogisticScale * alpha;
  return std::numbers::pi * std::numbers::pi / (3 * s * s);
}

double impression_correlation(bool logistic, double alpha_i, double alpha_l) {
  // The shared trait gives covariance 1: normal ogives with both alphas 1 have variances 2 and
  // correlation 0.5.
  return 1 / std::sqrt((1 + error_variance(logistic, alpha_i)) * (1 + error_variance(logistic, alpha_l)));
}

double trait_correlation(bool logistic, double alpha) { return 1 / std::sqrt(1 + error_variance(logistic, alpha)); }

}  // namespace vornfit

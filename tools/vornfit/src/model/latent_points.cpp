#include "model/latent_points.h"

namespace vornfit {

LatentPoints class_points(const RatingModel& m, const std::vector<double>& parm, const std::vector<int>& order) {
  const RatingProbabilities r(m, parm, false);
  LatentPoints x;
  x.raters = m.NITEM;
  x.categories = m.NCAT;
  for (int c : order) x.weight.push_back(r.prob(c));
  x.prob.assign(static_cast<size_t>(m.NITEM) * order.size() * static_cast<size_t>(m.NCAT), 0.0);
  for (int i = 1; i <= m.NITEM; ++i)
    for (size_t t = 0; t < order.size(); ++t)
      for (int j = 1; j <= m.NCAT; ++j) x.p(i, static_cast<int>(t), j) = r.p(i, order[t], j);
  return x;
}

std::vector<double> implied_pair_table(const LatentPoints& x, int a, int b) {
  const int J = x.categories;
  std::vector<double> table(static_cast<size_t>(J * J), 0.0);
  for (int t = 0; t < x.points(); ++t)
    for (int j = 1; j <= J; ++j)
      for (int k = 1; k <= J; ++k)
        table[static_cast<size_t>((j - 1) * J + k - 1)] += x.weight[static_cast<size_t>(t)] * x.p(a, t, j) * x.p(b, t, k);
  return table;
}

std::vector<double> implied_margin(const LatentPoints& x, int i) {
  std::vector<double> margin(static_cast<size_t>(x.categories), 0.0);
  for (int t = 0; t < x.points(); ++t)
    for (int j = 1; j <= x.categories; ++j) margin[static_cast<size_t>(j - 1)] += x.weight[static_cast<size_t>(t)] * x.p(i, t, j);
  return margin;
}

}  // namespace vornfit

/*
 * Turns fitted models into points with weights and sums over those points to get the tables the
 * model implies. One builder reads a single model's class weights and rating probabilities; the
 * other two start from it, add a weight row and a case share per profile, and then replace
 * `weight` with the share-weighted mean. The table functions read only `weight` and the
 * probabilities, so they work the same on the result of any builder.
 */
#include "model/latent_points.h"

#include <algorithm>

#include "model/membership.h"

namespace vornfit {

LatentPoints class_points(const RatingModel& m, const std::vector<double>& parm, const std::vector<int>& order) {
  const RatingProbabilities r(m, parm, false);
  LatentPoints x;
  x.raters = m.NITEM;
  x.categories = m.NCAT;
  // Must come before any x.p(): the index into `prob` uses weight.size() as the number of points.
  for (int c : order) x.weight.push_back(r.prob(c));
  x.prob.assign(static_cast<size_t>(m.NITEM) * order.size() * static_cast<size_t>(m.NCAT), 0.0);
  for (int i = 1; i <= m.NITEM; ++i)
    for (size_t t = 0; t < order.size(); ++t)
      for (int j = 1; j <= m.NCAT; ++j) x.p(i, static_cast<int>(t), j) = r.p(i, order[t], j);
  return x;
}

namespace {

// `weight` as the mean of the profiles' weights by their shares.
void mean_weights(LatentPoints& x) {
  const size_t T = x.weight.size();
  // Only overwrites, so `weight` must already have one entry per point.
  std::fill(x.weight.begin(), x.weight.end(), 0.0);
  for (size_t v = 0; v < x.share.size(); ++v)
    for (size_t t = 0; t < T; ++t) x.weight[t] += x.share[v] * x.profile_weight[v * T + t];
}

}  // namespace

LatentPoints membership_points(const RatingModel& m, const Membership& b, const std::vector<double>& parm) {
  std::vector<int> order(static_cast<size_t>(m.NCLASS));
  // Identity order, so that point t matches entry t of the weights class_probabilities writes
  // below.
  for (int c = 1; c <= m.NCLASS; ++c) order[static_cast<size_t>(c - 1)] = c;
  LatentPoints x = class_points(m, parm, order);
  const size_t C = order.size(), V = b.profiles.size();
  x.share.assign(V, 0.0);
  double cases = 0;
  // profile_of is indexed by pattern, so each pattern adds its frequency, not 1, to its profile.
  for (size_t r = 0; r < m.freq.size(); ++r) x.share[b.profile_of[r]] += m.freq[r], cases += m.freq[r];
  for (double& s : x.share) s /= cases;
  x.profile_weight.resize(V * C);
  for (size_t v = 0; v < V; ++v)
    class_probabilities(b.form, C, parm.data() + m.weights(), parm.data() + m.NPARM, b.profiles[v], &x.profile_weight[v * C]);
  mean_weights(x);
  return x;
}

LatentPoints group_points(const std::vector<RatingModel>& groups, const std::vector<std::vector<double>>& parm) {
  // The first group sets the dimensions for all, so there must be at least one group and they must
  // agree in raters, categories and classes.
  const RatingModel& m = groups.front();
  std::vector<int> order(static_cast<size_t>(m.NCLASS));
  for (int c = 1; c <= m.NCLASS; ++c) order[static_cast<size_t>(c - 1)] = c;
  const size_t G = groups.size(), C = order.size(), J = static_cast<size_t>(m.NCAT);
  LatentPoints x;
  x.raters = m.NITEM;
  x.categories = m.NCAT;
  x.weight.assign(G * C, 0.0);
  x.prob.assign(static_cast<size_t>(m.NITEM) * G * C * J, 0.0);
  x.share.assign(G, 0.0);
  // Zeros stay wherever a profile meets another group's classes.
  x.profile_weight.assign(G * G * C, 0.0);
  double cases = 0;
  for (size_t g = 0; g < G; ++g) {
    const LatentPoints own = class_points(groups[g], parm[g], order);
    x.share[g] = groups[g].N, cases += groups[g].N;
    // With G = 2 and C = 3, group 1 writes from 9: its row starts at 6 and its own classes 3
    // further on.
    std::copy(own.weight.begin(), own.weight.end(), &x.profile_weight[(g * G + g) * C]);
    for (int i = 1; i <= m.NITEM; ++i)
      for (size_t t = 0; t < C; ++t)
        for (int j = 1; j <= m.NCAT; ++j) x.p(i, static_cast<int>(g * C + t), j) = own.p(i, static_cast<int>(t), j);
  }
  for (double& s : x.share) s /= cases;
  // With groups of 30 and 10 cases, a class of weight 0.4 in the second ends at 0.25 * 0.4 = 0.1.
  mean_weights(x);
  return x;
}

std::vector<double> implied_pair_table(const LatentPoints& x, int a, int b) {
  const int J = x.categories;
  std::vector<double> table(static_cast<size_t>(J * J), 0.0);
  // Ratings are independent given the point, so the joint probability is a product within each
  // point, summed by weight.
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

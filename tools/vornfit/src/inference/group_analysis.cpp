#include "inference/group_analysis.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <numeric>

#include "base/tool_error.h"
#include "estimation/perturbation.h"
#include "estimation/search_space.h"
#include "inference/membership_errors.h"
#include "inference/standard_errors.h"
#include "model/group_identification.h"
#include "model/identification.h"

namespace vornfit {
namespace {

// Every group's classes renumbered by rising location of group 1's: the
// classes are the same in every group, so one order serves them all.
std::vector<double> classes_by_location(const RatingModel& m, const GroupMap& map, const std::vector<double>& free) {
  std::vector<size_t> order(static_cast<size_t>(m.NCLASS));
  std::iota(order.begin(), order.end(), 0);
  auto location = [&](size_t c) { return free[static_cast<size_t>(m.locations()) + c]; };
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t z) { return location(a) < location(z); });
  std::vector<double> out = free;
  for (size_t g = 0; g < map.groups(); ++g)
    for (size_t k = 0; k < order.size(); ++k)
      for (int first : {m.locations(), m.weights()})
        out[map.index(g, static_cast<size_t>(first) + k)] = free[map.index(g, static_cast<size_t>(first) + order[k])];
  return out;
}

// The free entries the information is over: not held fixed, not on a
// search limit or the edge of a threshold order (a boundary estimate is
// held as known); `on_limit` whether some are.
std::vector<size_t> interior_entries(const RatingModel& m, const GroupMap& map, const std::vector<double>& free, bool& on_limit) {
  std::vector<size_t> at;
  on_limit = false;
  for (size_t g = 0; g < map.groups(); ++g)
    for (int K : m.free_parameters()) {
      const size_t k = map.index(g, static_cast<size_t>(K - 1));
      if (g > 0 && k == static_cast<size_t>(K - 1)) continue;  // shared: group 1's
      const auto [lo, hi] = search_limits(m, K);
      // A threshold equal to the one before it in its set: a category the
      // group's raters never used, its probability 0, held as known.
      const bool first_of_set = m.block_of(K) != Block::threshold || (K - m.thresholds() - 1) % (m.NCAT - 1) == 0;
      const bool closed = !first_of_set && free[k] <= free[map.index(g, static_cast<size_t>(K - 2))];
      if (free[k] > lo && free[k] < hi && !closed) at.push_back(k);
      else on_limit = true;
    }
  return at;
}

// The exact invariances over the free vector: each set of class weights'
// scale; and the continuum's origin and unit, the groups' own where every
// block they move is each group's own, else one for all.
Eigen::MatrixXd group_invariances(const RatingModel& m, const GroupFreedom& f, const GroupMap& map, const std::vector<double>& free) {
  std::vector<Eigen::VectorXd> along;
  const Eigen::Index n = static_cast<Eigen::Index>(map.size());
  auto direction = [&](size_t from, size_t to, auto&& value) {
    Eigen::VectorXd d = Eigen::VectorXd::Zero(n);
    for (size_t g = from; g < to; ++g)
      for (int K = 1; K <= m.NPARM; ++K) {
        const size_t k = map.index(g, static_cast<size_t>(K - 1));
        d(static_cast<Eigen::Index>(k)) = value(m.block_of(K), free[k]);
      }
    along.push_back(d);
  };
  auto weight_scale = [](Block b, double v) { return b == Block::weight ? v : 0.0; };
  auto origin = [](Block b, double) { return b == Block::location || b == Block::threshold ? 1.0 : 0.0; };
  auto unit = [](Block b, double v) { return b == Block::weight ? 0.0 : b == Block::error ? -v : v; };
  const size_t G = map.groups();
  for (size_t g = 0; g < (f.weights ? G : 1); ++g) direction(g, g + 1, weight_scale);
  const bool own_origin = f.locations && f.thresholds, own_unit = own_origin && f.errors;
  for (size_t g = 0; g < (own_origin ? G : 1); ++g) direction(own_origin ? g : 0, own_origin ? g + 1 : G, origin);
  for (size_t g = 0; g < (own_unit ? G : 1); ++g) direction(own_unit ? g : 0, own_unit ? g + 1 : G, unit);
  Eigen::MatrixXd N(n, static_cast<Eigen::Index>(along.size()));
  for (size_t k = 0; k < along.size(); ++k) N.col(static_cast<Eigen::Index>(k)) = along[k];
  return N;
}

struct GroupInformation {
  std::string unavailable;
  std::vector<size_t> at;      // free entries it is over
  Eigen::MatrixXd covariance;  // over `at`
};

// The Hessian by central differences of the analytic gradient, inverted on
// the directions the invariances do not move (as a fit with covariates').
GroupInformation group_information(const GroupFit& f, const std::vector<double>& free) {
  GroupInformation info;
  const RatingModel& m = f.groups.front();
  GroupedKernel kernel(f.groups, f.freedom);
  const GroupMap& map = kernel.map();
  bool on_limit = false;
  info.at = interior_entries(m, map, free, on_limit);
  const Eigen::Index P = static_cast<Eigen::Index>(info.at.size());
  Eigen::MatrixXd H(P, P);
  std::vector<double> x = free, up, down, group(map.per_group_size());
  for (Eigen::Index q = 0; q < P; ++q) {
    const size_t k = info.at[static_cast<size_t>(q)];
    const auto [g, K] = map.entry_of(k);
    map.to_group(free, g, group);
    const double h = difference_step(m, group, static_cast<int>(K) + 1);
    x[k] = free[k] + h;
    const double above = kernel.value_and_gradient(x, up);
    x[k] = free[k] - h;
    const double below = kernel.value_and_gradient(x, down);
    x[k] = free[k];
    if (!std::isfinite(above) || !std::isfinite(below)) {
      info.unavailable = "the likelihood is not finite about the estimate";
      return info;
    }
    for (Eigen::Index r = 0; r < P; ++r) H(r, q) = (up[info.at[static_cast<size_t>(r)]] - down[info.at[static_cast<size_t>(r)]]) / (2 * h);
  }
  H = (H + H.transpose()) / 2;
  const Eigen::MatrixXd all = group_invariances(m, f.freedom, map, free);
  // An invariance that moves an entry held (fixed, or on a limit) is none.
  std::vector<Eigen::VectorXd> kept;
  for (Eigen::Index c = 0; c < all.cols(); ++c) {
    Eigen::VectorXd d(P);
    double inside = 0;
    for (Eigen::Index q = 0; q < P; ++q) inside += std::pow(d(q) = all(static_cast<Eigen::Index>(info.at[static_cast<size_t>(q)]), c), 2);
    if (std::fabs(inside - all.col(c).squaredNorm()) <= 1e-12 * all.col(c).squaredNorm()) kept.push_back(d);
  }
  Eigen::MatrixXd N(P, static_cast<Eigen::Index>(kept.size()));
  for (size_t c = 0; c < kept.size(); ++c) N.col(static_cast<Eigen::Index>(c)) = kept[c];
  if (std::optional<Eigen::MatrixXd> V = covariance_off(H, N, info.unavailable)) info.covariance = std::move(*V);
  return info;
}

// The directions the data see at the estimate, as a plain fit counts them
// (fit_analysis.h), summed over the groups' own parts (group_identification.h).
int local_rank(const std::vector<RatingModel>& groups, const GroupFreedom& freedom, const std::vector<double>& free) {
  const GroupMap map = parameter_map(groups.front(), freedom, groups.size());
  std::vector<double> parm(map.per_group_size());
  int rank = 0;
  for (size_t g = 0; g < groups.size(); ++g) {
    map.to_group(free, g, parm);
    const RatingModel own = own_part(groups[g], freedom, g);
    const std::vector<int> parameters = own.free_parameters();
    if (!parameters.empty()) rank += identify(own, parm, parameters, parted_thresholds(own, parm, parameters)).rank;
  }
  return rank;
}

GroupStart fit_start(const std::vector<RatingModel>& groups, const GroupFreedom& f, const std::vector<std::vector<double>>& start,
                     int number, int MAXEV) {
  const auto begin = std::chrono::steady_clock::now();
  GroupStart s{number, fit_groups(groups, f, start, MAXEV), 0};
  s.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  return s;
}

}  // namespace

GroupFit fit_group_model(const ControlFile& prepared, const GroupRows& rows, const GroupFreedom& freedom, const FitOptions& options,
                         const std::vector<std::vector<double>>& first) {
  if (prepared.NCLASS < 2)
    throw ToolError("--group: a model of groups needs 2 classes or more, whose probabilities the groups may differ in");
  GroupFit f;
  for (const RatingModel& cases : rows.cases) f.groups.push_back(model_of(prepared, cases));
  f.column = rows.column;
  f.levels = rows.levels;
  f.freedom = freedom;
  const GroupMap map = parameter_map(f.groups.front(), freedom, f.groups.size());
  for (int k = 1; k <= options.starts; ++k) {
    const std::vector<std::vector<double>> start =
        k > 1 ? std::vector<std::vector<double>>{perturbed_start(prepared, options.seed, k)} : first.empty() ? std::vector<std::vector<double>>{prepared.start} : first;
    f.starts.push_back(fit_start(f.groups, freedom, start, k, prepared.MAXEV));
    GroupEstimate& e = f.starts.back().estimate;
    e.free = classes_by_location(f.groups.front(), map, e.free);
    if (std::isfinite(e.LL) && !(e.LL <= f.starts[f.winner].estimate.LL)) f.winner = f.starts.size() - 1;
  }
  return analyse_groups(std::move(f));
}

GroupFit analyse_groups(GroupFit f) {
  const RatingModel& m = f.groups.front();
  GroupedKernel kernel(f.groups, f.freedom);
  const GroupMap& map = kernel.map();
  const std::vector<double>& free = f.best().estimate.free;
  const int dimension = group_model_dimension(f.groups, f.freedom, free);
  // The criteria of all the cases, the df against each group's saturated model.
  RatingModel all = m;
  all.N = kernel.cases();
  f.ic = information_criteria(all, f.best().estimate.LL, dimension);
  f.ic.df = -dimension;
  for (const RatingModel& g : f.groups) f.ic.df += g.saturated_parameters();
  f.parm.assign(map.groups(), std::vector<double>(map.per_group_size()));
  for (size_t g = 0; g < map.groups(); ++g) {
    map.to_group(free, g, f.parm[g]);
    f.degenerate = f.degenerate || LikelihoodKernel(f.groups[g]).likelihood(f.parm[g]).degenerate();
  }
  bool on_limit = false;
  interior_entries(m, map, free, on_limit);
  const GroupInformation info = group_information(f, free);
  f.no_errors = info.unavailable;
  f.boundary = local_rank(f.groups, f.freedom, free) < dimension;
  f.at_edge = on_limit || !info.unavailable.empty() || f.degenerate || f.boundary;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (size_t g = 0; g < map.groups(); ++g) {
    const size_t C = static_cast<size_t>(m.NCLASS), W = static_cast<size_t>(m.weights());
    double S = 0;
    for (size_t c = 0; c < C; ++c) S += f.parm[g][W + c];
    std::vector<double> p, se;
    for (size_t c = 0; c < C; ++c) {
      p.push_back(f.parm[g][W + c] / S);
      // d p_c / d w_l = (delta_cl - p_c) / S, over the entries of the information.
      Eigen::VectorXd d = Eigen::VectorXd::Zero(static_cast<Eigen::Index>(info.at.size()));
      bool all_in = info.unavailable.empty();
      for (size_t l = 0; l < C && all_in; ++l) {
        const auto it = std::find(info.at.begin(), info.at.end(), map.index(g, W + l));
        all_in = it != info.at.end();
        if (all_in) d(it - info.at.begin()) = ((l == c ? 1.0 : 0.0) - p.back()) / S;
      }
      se.push_back(all_in ? std::sqrt(d.dot(info.covariance * d)) : nan);
    }
    f.prob.push_back(p);
    f.prob_se.push_back(se);
  }
  return f;
}

}  // namespace vornfit

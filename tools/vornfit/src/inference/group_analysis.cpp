#include "inference/group_analysis.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <numeric>

#include "base/tool_error.h"
#include "estimation/fit_check.h"
#include "estimation/group_fit.h"
#include "estimation/perturbation.h"
#include "inference/standard_errors.h"
#include "model/group_identification.h"
#include "model/identification.h"
#include "model/latent_points.h"
#include "parallel/worker_threads.h"

namespace vornfit {
namespace {

// A singular value of the stacked projections below this is a direction
// no group sees: they are the sines of angles between subspaces, near 0
// or far from it.
constexpr double kSeenFraction = 1e-6;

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
// search limit as a plain fit judges it (fit_check.h: one is held as
// known); `on_limit` whether some are.
std::vector<size_t> interior_entries(const std::vector<RatingModel>& groups, const GroupMap& map, const std::vector<double>& free,
                                     bool& on_limit) {
  std::vector<size_t> at;
  on_limit = false;
  std::vector<double> parm(map.per_group_size());
  for (size_t g = 0; g < map.groups(); ++g) {
    map.to_group(free, g, parm);
    const std::vector<int> limit = check_fit(groups[g], parm, true).on_limit;
    for (int K : groups[g].free_parameters()) {
      const size_t k = map.index(g, static_cast<size_t>(K - 1));
      if (g > 0 && k == static_cast<size_t>(K - 1)) continue;  // shared: group 1's
      if (std::find(limit.begin(), limit.end(), K) == limit.end()) at.push_back(k);
      else on_limit = true;
    }
  }
  return at;
}

// Group g's free parameters among the entries `at`, and the place of each in `at`.
struct GroupColumns {
  std::vector<int> parameters;
  std::vector<Eigen::Index> column;
};
GroupColumns group_columns(const RatingModel& group, const GroupMap& map, size_t g, const std::vector<size_t>& at) {
  GroupColumns out;
  for (int K : group.free_parameters())
    if (const auto it = std::find(at.begin(), at.end(), map.index(g, static_cast<size_t>(K - 1))); it != at.end()) {
      out.parameters.push_back(K);
      out.column.push_back(it - at.begin());
    }
  return out;
}

// The directions over the entries `at` of the free vector that the data
// cannot see at the estimate: those each group's own identification
// (identification.h, with its met thresholds held together as a plain
// fit's are) leaves unseen in its part, an orthonormal basis of them.
// Group g sees direction d where the part of d in its list, P_g d, is off
// its unseen directions N_g: so the unseen ones are the null space of the
// stacked (I - N_g N_g') P_g.
Eigen::MatrixXd unseen_directions(const std::vector<RatingModel>& groups, const GroupMap& map, const std::vector<double>& free,
                                  const std::vector<size_t>& at) {
  const Eigen::Index P = static_cast<Eigen::Index>(at.size());
  std::vector<Eigen::MatrixXd> seen;
  std::vector<double> parm(map.per_group_size());
  for (size_t g = 0; g < map.groups(); ++g) {
    map.to_group(free, g, parm);
    const auto [parameters, column] = group_columns(groups[g], map, g, at);
    if (parameters.empty()) continue;
    const Identification id = identify(groups[g], parm, parameters, parted_thresholds(groups[g], parm, parameters));
    const Eigen::Index n = static_cast<Eigen::Index>(parameters.size());
    Eigen::MatrixXd Pg = Eigen::MatrixXd::Zero(n, P);
    for (Eigen::Index q = 0; q < n; ++q) Pg(q, column[static_cast<size_t>(q)]) = 1;
    seen.push_back(Pg - id.null_space * (id.null_space.transpose() * Pg));
  }
  Eigen::Index rows = 0;
  for (const Eigen::MatrixXd& A : seen) rows += A.rows();
  Eigen::MatrixXd A(rows, P);
  rows = 0;
  for (const Eigen::MatrixXd& S : seen) A.middleRows(rows, S.rows()) = S, rows += S.rows();
  const Eigen::JacobiSVD<Eigen::MatrixXd> svd(A, Eigen::ComputeFullV);
  const Eigen::VectorXd& s = svd.singularValues();
  Eigen::Index rank = 0;
  while (rank < s.size() && s(rank) > kSeenFraction) ++rank;
  return svd.matrixV().rightCols(P - rank);
}

struct GroupInformation {
  std::vector<size_t> at;  // free entries it is over
  Information errors;      // over `at`, in their order
};

// The Hessian of LL over the entries `at`: each group's analytic one
// (likelihood.h) carried to the free vector by the map. It is exact at met
// thresholds, where differences would cross their order. Inverted on the
// directions the data see (standard_errors.h).
GroupInformation group_information(const GroupFit& f, const std::vector<double>& free) {
  GroupInformation info;
  const GroupMap map = parameter_map(f.groups.front(), f.freedom, f.groups.size());
  bool on_limit = false;
  info.at = interior_entries(f.groups, map, free, on_limit);
  const Eigen::Index P = static_cast<Eigen::Index>(info.at.size());
  Eigen::MatrixXd H = Eigen::MatrixXd::Zero(P, P);
  std::vector<double> parm(map.per_group_size());
  for (size_t g = 0; g < map.groups(); ++g) {
    map.to_group(free, g, parm);
    const Eigen::MatrixXd Hg = loglikelihood_hessian(f.groups[g], parm, 0, f.groups[g].patterns.size());
    if (!Hg.allFinite()) {
      info.errors.unavailable = "the likelihood is not finite about the estimate";
      return info;
    }
    const auto [parameters, column] = group_columns(f.groups[g], map, g, info.at);
    for (size_t a = 0; a < parameters.size(); ++a)
      for (size_t b = 0; b < parameters.size(); ++b) H(column[a], column[b]) += Hg(parameters[a] - 1, parameters[b] - 1);
  }
  H = (H + H.transpose()) / 2;
  Identification id;
  id.null_space = unseen_directions(f.groups, map, free, info.at);
  info.errors = identified_inverse(std::move(info.errors), -H, id);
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

// Every group's vector on the canonical scale (group_fit.h), group after
// group, at the free vector x, and its Jacobian by central differences
// over the entries `at`.
std::vector<double> canonical_lists(const RatingModel& m, const GroupFreedom& freedom, const GroupMap& map, const std::vector<double>& x) {
  std::vector<std::vector<double>> lists(map.groups(), std::vector<double>(map.per_group_size()));
  for (size_t g = 0; g < map.groups(); ++g) map.to_group(x, g, lists[g]);
  gauge_groups(m, freedom, lists);
  std::vector<double> out;
  for (const std::vector<double>& l : lists) out.insert(out.end(), l.begin(), l.end());
  return out;
}
QuantityJacobian canonical_jacobian(const RatingModel& m, const GroupFreedom& freedom, const GroupMap& map,
                                    const std::vector<double>& free, const std::vector<size_t>& at) {
  Eigen::MatrixXd D(static_cast<Eigen::Index>(map.groups() * map.per_group_size()), static_cast<Eigen::Index>(at.size()));
  std::vector<double> x = free;
  for (size_t q = 0; q < at.size(); ++q) {
    const size_t k = at[q];
    const double h = kRelativeStep * std::fmax(1.0, std::fabs(free[k]));
    x[k] = free[k] + h;
    const std::vector<double> up = canonical_lists(m, freedom, map, x);
    x[k] = free[k] - h;
    const std::vector<double> down = canonical_lists(m, freedom, map, x);
    x[k] = free[k];
    for (size_t r = 0; r < up.size(); ++r) D(static_cast<Eigen::Index>(r), static_cast<Eigen::Index>(q)) = (up[r] - down[r]) / (2 * h);
  }
  return D.sparseView();
}

// Each rater's accuracy over the groups' cases, each classified by its own
// group's model (rater_accuracy.h), at the free vector x.
std::vector<double> group_accuracies(const std::vector<RatingModel>& groups, const GroupMap& map, const std::vector<double>& x) {
  std::vector<std::vector<double>> parm(map.groups(), std::vector<double>(map.per_group_size()));
  for (size_t g = 0; g < map.groups(); ++g) map.to_group(x, g, parm[g]);
  return rater_accuracies(group_points(groups, parm));
}

// The step of the central differences for entry k of the free vector: a
// class weight's relative to its group's weights and never crossing 0.
double entry_step(const RatingModel& m, const GroupMap& map, const std::vector<double>& free, size_t k) {
  const auto [g, q] = map.entry_of(k);
  if (m.block_of(static_cast<int>(q) + 1) != Block::weight) return kRelativeStep * std::fmax(1.0, std::fabs(free[k]));
  double S = 0;
  for (int c = 0; c < m.NCLASS; ++c) S += free[map.index(g, static_cast<size_t>(m.weights() + c))];
  return std::fmin(kRelativeStep * S, free[k] / 2);
}

std::vector<RaterAccuracy> group_accuracy(const GroupFit& f, const GroupMap& map, const std::vector<double>& free,
                                          const GroupInformation& info) {
  const RatingModel& m = f.groups.front();
  const std::vector<double> value = group_accuracies(f.groups, map, free);
  Eigen::MatrixXd D(static_cast<Eigen::Index>(value.size()), static_cast<Eigen::Index>(info.at.size()));
  std::vector<double> x = free;
  for (size_t q = 0; q < info.at.size(); ++q) {
    const size_t k = info.at[q];
    const double h = entry_step(m, map, free, k);
    x[k] = free[k] + h;
    const std::vector<double> up = group_accuracies(f.groups, map, x);
    x[k] = free[k] - h;
    const std::vector<double> down = group_accuracies(f.groups, map, x);
    x[k] = free[k];
    for (size_t r = 0; r < up.size(); ++r) D(static_cast<Eigen::Index>(r), static_cast<Eigen::Index>(q)) = (up[r] - down[r]) / (2 * h);
  }
  const QuantityErrors se = delta_method(info.errors, D.sparseView(), false);
  std::vector<RaterAccuracy> out;
  for (size_t i = 0; i < value.size(); ++i)
    out.push_back({static_cast<int>(i + 1), "accuracy", value[i], se.se[i],
                   f.boundary && se.note[i] == kNotIdentified ? kAtBoundary : se.note[i]});
  return out;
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
  // The starts side by side on the threads, the winner found in their order.
  f.starts.resize(static_cast<size_t>(std::max(options.starts, 0)));
  run_pieces(options.jobs, options.starts, [&](int piece) {
    const int k = piece + 1;
    const std::vector<std::vector<double>> start =
        k > 1 ? std::vector<std::vector<double>>{perturbed_start(prepared, options.seed, k)} : first.empty() ? std::vector<std::vector<double>>{prepared.start} : first;
    GroupStart& s = f.starts[static_cast<size_t>(piece)];
    s = fit_start(f.groups, freedom, start, k, prepared.MAXEV);
    s.estimate.free = classes_by_location(f.groups.front(), map, s.estimate.free);
  });
  for (size_t k = 0; k < f.starts.size(); ++k) {
    const GroupEstimate& e = f.starts[k].estimate;
    if (std::isfinite(e.LL) && !(e.LL <= f.starts[f.winner].estimate.LL)) f.winner = k;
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
  interior_entries(f.groups, map, free, on_limit);
  const GroupInformation info = group_information(f, free);
  f.no_errors = info.errors.unavailable;
  f.boundary = local_rank(f.groups, f.freedom, free) < dimension;
  f.at_edge = on_limit || !info.errors.unavailable.empty() || f.degenerate || f.boundary;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (size_t g = 0; g < map.groups(); ++g) {
    const size_t C = static_cast<size_t>(m.NCLASS), W = static_cast<size_t>(m.weights());
    double S = 0;
    for (size_t c = 0; c < C; ++c) S += f.parm[g][W + c];
    std::vector<double> p, se;
    // d p_c / d w_l = (delta_cl - p_c) / S, over the entries of the information.
    std::vector<Eigen::Triplet<double>> partials;
    for (size_t c = 0; c < C; ++c) {
      p.push_back(f.parm[g][W + c] / S);
      for (size_t l = 0; l < C; ++l)
        if (const auto it = std::find(info.at.begin(), info.at.end(), map.index(g, W + l)); it != info.at.end())
          partials.emplace_back(static_cast<int>(c), static_cast<int>(it - info.at.begin()), ((l == c ? 1.0 : 0.0) - p.back()) / S);
    }
    QuantityJacobian D(static_cast<Eigen::Index>(C), static_cast<Eigen::Index>(info.at.size()));
    D.setFromTriplets(partials.begin(), partials.end());
    for (const std::optional<double>& e : delta_method(info.errors, D, false).se) se.push_back(e.value_or(nan));
    f.prob.push_back(p);
    f.prob_se.push_back(se);
  }
  f.accuracy = group_accuracy(f, map, free, info);
  // The groups' own rater parameters on the canonical scale.
  const QuantityErrors own = delta_method(info.errors, canonical_jacobian(m, f.freedom, map, free, info.at), false);
  f.parm_se.assign(map.groups(), std::vector<double>(map.per_group_size(), nan));
  f.parm_note.assign(map.groups(), std::vector<std::string>(map.per_group_size()));
  for (size_t g = 0, r = 0; g < map.groups(); ++g)
    for (size_t q = 0; q < map.per_group_size(); ++q, ++r) {
      f.parm_se[g][q] = own.se[r].value_or(nan);
      f.parm_note[g][q] = f.boundary && own.note[r] == kNotIdentified ? kAtBoundary : own.note[r];
    }
  return f;
}

}  // namespace vornfit

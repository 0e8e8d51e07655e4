/*
 * Fits several groups at once by one L-BFGS search over a joint vector in which a shared
 * coordinate stands once and a group's own coordinate once per group. At each point the joint
 * vector is spread into the parameter vectors held by the kernel, the kernel is evaluated, and the
 * groups' gradients are gathered back into the joint one. After the search the groups are carried
 * to a canonical scale, their class weights are normalised, and the likelihood is computed afresh
 * from the result.
 */
#include "estimation/group_fit.h"

#include <cmath>

#include "estimation/gradient_fit.h"
#include "estimation/search_space.h"

namespace vornfit {
namespace {

// Each search coordinate is a group's own when the parameter it gives is.
GroupMap coordinate_map(const RatingModel& m, const SearchSpace& space, const GroupFreedom& f, size_t groups) {
  std::vector<bool> own;
  for (size_t q = 0; q < space.size(); ++q) own.push_back(per_group(m, f, space.parameter_of(q)));
  return GroupMap(std::move(own), groups);
}

// The working vectors of the search, kept from one evaluation to the next.
struct GroupProblem {
  GroupedKernel& kernel;
  const SearchSpace& space;
  const GroupMap& coordinates;
  std::vector<double> y_group, gradient_group;
  int evaluations = 0;

  // Writes into the kernel's own vectors, so it must run before evaluate(), which takes no
  // argument and works on what they hold.
  void set_groups(const std::vector<double>& y) {
    for (size_t g = 0; g < coordinates.groups(); ++g) {
      coordinates.to_group(y, g, y_group);
      space.to_parameters(y_group, kernel.group_parameters(g));
    }
  }
};

double group_objective(const std::vector<double>& y, std::vector<double>& grad, void* data) {
  GroupProblem& p = *static_cast<GroupProblem*>(data);
  p.set_groups(y);
  ++p.evaluations;
  const double LL = p.kernel.evaluate();
  // Cleared first because the groups add into it: a shared coordinate gets the sum of its groups'
  // gradients. At a ruled-out point it stays zero.
  std::fill(grad.begin(), grad.end(), 0.0);
  if (!std::isfinite(LL)) return kRuledOutValue;
  const double N = p.kernel.cases();
  for (size_t g = 0; g < p.coordinates.groups() && !grad.empty(); ++g) {
    p.space.to_coordinates(p.kernel.group_gradient(g), p.gradient_group);
    // The sign turns because NLopt minimises, and N puts the gradient on the scale of the value
    // returned: an LL of -500 over 100 cases is 5.
    for (double& d : p.gradient_group) d = -d / N;
    p.coordinates.add_from_group(p.gradient_group, g, grad);
  }
  return -LL / N;
}

// The continuum's origin and unit (x - shift) / stretch that gauged() gives
// group 1's vector, found from two of its locations; none (0, 1) when its
// classes coincide.
std::pair<double, double> gauge_of(const RatingModel& m, const std::vector<double>& parm) {
  const std::vector<double> canonical = gauged(m, parm);
  size_t low = 0, high = 0;
  const size_t L = static_cast<size_t>(m.locations());
  // The lowest and highest locations are taken, the pair with the widest spread to divide by.
  for (size_t c = 1; c < static_cast<size_t>(m.NCLASS); ++c) {
    if (parm[L + c] < parm[L + low]) low = c;
    if (parm[L + c] > parm[L + high]) high = c;
  }
  const double spread = canonical[L + high] - canonical[L + low];
  if (!(spread > 0)) return {0, 1};
  // Solves the change of scale from the two points. Locations 1 and 5 with canonical values -1 and
  // 1 give stretch 4 / 2 = 2 and shift 1 - 2 * -1 = 3; back again, (5 - 3) / 2 = 1.
  const double stretch = (parm[L + high] - parm[L + low]) / spread;
  return {parm[L + low] - stretch * canonical[L + low], stretch};
}

// Every group's vector carried by the same change of origin and unit.
void carry(const RatingModel& m, std::pair<double, double> gauge, std::vector<double>& parm) {
  const auto [shift, stretch] = gauge;
  for (int K = 1; K <= m.NPARM; ++K) {
    double& v = parm[static_cast<size_t>(K - 1)];
    // A bias is a difference, so the origin drops out of it. An error goes the opposite way, which
    // keeps its product with a distance: at stretch 2, 0.5 * 4 becomes 1 * 2.
    switch (m.block_of(K)) {
      case Block::location:
      case Block::threshold: v = (v - shift) / stretch; break;
      case Block::bias: v /= stretch; break;
      case Block::error: v *= stretch; break;
      case Block::weight: break;
    }
  }
}

}  // namespace

void gauge_groups(const RatingModel& m, const GroupFreedom& f, std::vector<std::vector<double>>& parm) {
  if (!gauge_freedom(m).scale) return;
  // Each group its own origin and unit: each on its own canonical scale.
  if (f.locations && f.thresholds && f.errors) {
    for (std::vector<double>& p : parm) carry(m, gauge_of(m, p), p);
    return;
  }
  // Taken before the loop, which changes group 1's vector as well.
  const std::pair<double, double> gauge = gauge_of(m, parm.front());
  for (std::vector<double>& p : parm) carry(m, gauge, p);
}

void normalise_group_weights(const RatingModel& m, const GroupMap& map, std::vector<double>& free) {
  for (size_t g = 0; g < map.groups(); ++g) {
    double W = 0;
    for (int c = 1; c <= m.NCLASS; ++c) W += free[map.index(g, static_cast<size_t>(m.weights() + c - 1))];
    // A sum that is 0 or not a number leaves the group's weights as they are.
    if (!(W > 0)) continue;
    // A shared weight is divided once, by group 1's sum.
    for (int c = 1; c <= m.NCLASS; ++c)
      if (const size_t k = map.index(g, static_cast<size_t>(m.weights() + c - 1)); g == 0 || k != static_cast<size_t>(m.weights() + c - 1))
        free[k] /= W;
  }
}

GroupEstimate fit_groups(const std::vector<RatingModel>& groups, const GroupFreedom& freedom,
                         const std::vector<std::vector<double>>& start, int max_evaluations) {
  const RatingModel& m = groups.front();
  const SearchSpace space(m);
  GroupedKernel kernel(groups, freedom);
  const GroupMap coordinates = coordinate_map(m, space, freedom, groups.size());
  std::vector<std::vector<double>> y_groups;
  for (size_t g = 0; g < groups.size(); ++g) {
    // The held-fixed parameters keep the start's values.
    kernel.group_parameters(g) = start[start.size() == 1 ? 0 : g];
    y_groups.push_back(space.coordinates(kernel.group_parameters(g)));
  }
  std::vector<double> y = coordinates.from_groups(y_groups);
  std::vector<double> lower(y.size()), upper(y.size());
  // A shared coordinate is written once per group, with the same bounds each time.
  for (size_t g = 0; g < groups.size(); ++g)
    for (size_t q = 0; q < space.size(); ++q) {
      lower[coordinates.index(g, q)] = space.lower()[q];
      upper[coordinates.index(g, q)] = space.upper()[q];
    }
  GroupProblem p{kernel, space, coordinates, y_groups.front(), std::vector<double>(space.size())};
  // With nothing free there is no search: the start counts as converged after 0 evaluations.
  const bool converged = y.empty() || minimise_by_lbfgs(group_objective, &p, lower, upper, y, max_evaluations);
  // The kernel still holds the last point tried, which need not be the end of the search, so y is
  // spread again before the vectors are read.
  p.set_groups(y);
  std::vector<std::vector<double>> ends;
  for (size_t g = 0; g < groups.size(); ++g) ends.push_back(kernel.group_parameters(g));
  gauge_groups(m, freedom, ends);
  GroupEstimate e{kernel.map().from_groups(ends), 0, converged, p.evaluations};
  normalise_group_weights(m, kernel.map(), e.free);
  // Computed from the vector returned, after the change of scale and the division of the weights;
  // this evaluation is not counted in e.evaluations.
  e.LL = kernel.loglikelihood(e.free);
  return e;
}

}  // namespace vornfit

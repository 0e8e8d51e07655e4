/*
 * Splits the cases into one pattern table per group and evaluates the groups' joint log-likelihood
 * as the sum of their separate ones. Tables, designs and kernels all keep the order of the levels,
 * so index g means the same group throughout. For each evaluation the free vector is spread into
 * per-group vectors, the kernels run on those, and the group gradients are gathered back into free
 * form.
 */
#include "model/group_likelihood.h"

#include <limits>
#include <map>
#include <utility>

#include "base/tool_error.h"

namespace vornfit {

GroupRows group_rows(int NITEM, int NCAT, const std::vector<std::vector<int>>& patterns, const std::vector<size_t>& group_of,
                     std::string column, std::vector<std::string> levels, const std::vector<double>& weights) {
  GroupRows r{std::move(column), std::move(levels), {}};
  r.cases.resize(r.levels.size());
  std::vector<std::map<std::vector<int>, size_t>> row(r.levels.size());
  for (RatingModel& m : r.cases) {
    m.NITEM = NITEM;
    m.NCAT = NCAT;
  }
  for (size_t n = 0; n < patterns.size(); ++n) {
    const double w = weights.empty() ? 1.0 : weights[n];
    if (w == 0) continue;  // a row of no case is no observed pattern
    RatingModel& m = r.cases[group_of[n]];
    // Patterns are looked up within their own group, so the same ratings in two groups make two
    // rows. The size before insertion is the new row's index.
    const auto [k, added] = row[group_of[n]].try_emplace(patterns[n], m.patterns.size());
    if (added) {
      m.patterns.push_back(patterns[n]);
      m.freq.push_back(0);
    }
    m.freq[k->second] += w;
    m.N += w;
  }
  // This also catches a level whose rows all have weight 0, as those were skipped above.
  for (size_t g = 0; g < r.levels.size(); ++g)
    if (r.cases[g].N == 0)
      throw ToolError("group " + quoted(r.levels[g]) + " of column " + quoted(r.column) +
                      " has no case, whose class probabilities nothing would estimate");
  return r;
}

std::vector<RatingModel> with_group_design(const GroupRows& rows, const ModelSwitches& design, const std::vector<int>& held_fixed) {
  std::vector<RatingModel> groups;
  for (const RatingModel& m : rows.cases) groups.push_back(with_design(m, design, held_fixed));
  return groups;
}

// Needs at least one group. The map and the buffer sizes come from the first, so the groups must
// share one design.
GroupedKernel::GroupedKernel(const std::vector<RatingModel>& groups, const GroupFreedom& freedom)
    : groups_(groups), map_(parameter_map(groups.front(), freedom, groups.size())) {
  kernels_.reserve(groups.size());
  for (const RatingModel& m : groups) {
    kernels_.emplace_back(m);
    N_ += m.N;
  }
  parm_.assign(groups.size(), std::vector<double>(static_cast<size_t>(groups.front().NPARM)));
  gradient_.assign(groups.size(), std::vector<double>(static_cast<size_t>(groups.front().NPARM)));
}

// Reads parm_, which the caller must have filled for every group.
double GroupedKernel::evaluate() {
  double LL = 0;
  for (size_t g = 0; g < kernels_.size(); ++g) LL += kernels_[g].value_and_gradient(parm_[g], gradient_[g]);
  return LL;
}

// Overwrites the member buffers, so one object cannot serve two threads at once.
double GroupedKernel::value_and_gradient(const std::vector<double>& free, std::vector<double>& gradient) {
  for (size_t g = 0; g < parm_.size(); ++g) map_.to_group(free, g, parm_[g]);
  const double LL = evaluate();
  gradient.assign(map_.size(), 0.0);
  // Also stops a NaN; the gradient is already all 0 here.
  if (!std::isfinite(LL)) return -std::numeric_limits<double>::infinity();
  // By the chain rule a shared parameter's derivative is the sum over the groups: 1.5 and -0.5
  // give 1.0. Hence the gradient has to start from 0.
  for (size_t g = 0; g < parm_.size(); ++g) map_.add_from_group(gradient_[g], g, gradient);
  return LL;
}

// Takes LL from the kernels' likelihood, not from evaluate(), and leaves gradient_ as it was,
// though parm_ is overwritten.
double GroupedKernel::loglikelihood(const std::vector<double>& free) {
  double LL = 0;
  for (size_t g = 0; g < parm_.size(); ++g) {
    map_.to_group(free, g, parm_[g]);
    LL += kernels_[g].likelihood(parm_[g]).LL;
  }
  return LL;
}

}  // namespace vornfit

// The likelihood of a model of several groups: the sum of each group's
// own, each taken by its own count-based kernel (likelihood.h) at the
// group's vector, and its gradient with respect to the free vector
// (group_map.h), each group's carried back by the map.
#pragma once

#include <string>
#include <vector>

#include "model/group_map.h"
#include "model/likelihood.h"

namespace vornfit {

// The cases of each group as the likelihood takes them: one rating model
// per group (its observed patterns and their frequencies, no design yet),
// the groups in the order of `levels`.
struct GroupRows {
  std::string column;
  std::vector<std::string> levels;
  std::vector<RatingModel> cases;
};

// `patterns[n]` (0 for a missing rating) in group `group_of[n]` (from 0,
// below levels.size()), standing for `weights[n]` cases (1 each when there
// are none).
GroupRows group_rows(int NITEM, int NCAT, const std::vector<std::vector<int>>& patterns, const std::vector<size_t>& group_of,
                     std::string column, std::vector<std::string> levels, const std::vector<double>& weights = {});

// The groups' cases under one design.
std::vector<RatingModel> with_group_design(const GroupRows& rows, const ModelSwitches& design, const std::vector<int>& held_fixed = {});

class GroupedKernel {
 public:
  // `groups` (the same design each) must outlive the kernel.
  GroupedKernel(const std::vector<RatingModel>& groups, const GroupFreedom& freedom);
  const GroupMap& map() const { return map_; }
  const std::vector<RatingModel>& groups() const { return groups_; }
  double cases() const { return N_; }

  // Each group's vector, to be set before evaluate().
  std::vector<double>& group_parameters(size_t g) { return parm_[g]; }
  // The LL at the groups' vectors and each group's gradient by its own
  // vector (group_gradient); minus infinity when a group's is.
  double evaluate();
  const std::vector<double>& group_gradient(size_t g) const { return gradient_[g]; }

  // LL and its gradient by the free vector (resized to map().size()).
  double value_and_gradient(const std::vector<double>& free, std::vector<double>& gradient);
  double loglikelihood(const std::vector<double>& free);

 private:
  const std::vector<RatingModel>& groups_;
  GroupMap map_;
  double N_ = 0;
  std::vector<LikelihoodKernel> kernels_;
  std::vector<std::vector<double>> parm_, gradient_;
};

}  // namespace vornfit

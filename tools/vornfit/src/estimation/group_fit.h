// The gradient fitter of a model of several groups (group_likelihood.h):
// NLopt's bounded L-BFGS over the free vector, in the coordinates of the
// plain fitter (search_space.h) for each group, the entries of the blocks
// the groups share searched once. A search starts from the plain start in
// its canonical gauge, the same in every group, and ends with each group's
// class weights summing to 1 and the continuum on group 1's canonical
// scale (search_space.h), the same change of origin and unit carrying
// every group, so that what the groups share stays shared; groups whose
// locations, thresholds and errors are all their own each on its own.
#pragma once

#include <vector>

#include "model/group_likelihood.h"

namespace vornfit {

struct GroupEstimate {
  std::vector<double> free;  // the free vector (group_map.h)
  double LL = 0;
  bool converged = false;
  int evaluations = 0;
};

// `start`: each group's vector in the engine's layout (group 1's gives the
// shared blocks), or one for all; `groups` under one design.
GroupEstimate fit_groups(const std::vector<RatingModel>& groups, const GroupFreedom& freedom,
                         const std::vector<std::vector<double>>& start, int max_evaluations);

// The groups' vectors carried to the canonical scale as above.
void gauge_groups(const RatingModel& m, const GroupFreedom& f, std::vector<std::vector<double>>& parm);

// Each group's class weights divided by their sum (which changes no probability).
void normalise_group_weights(const RatingModel& m, const GroupMap& map, std::vector<double>& free);

}  // namespace vornfit

/*
 * Counts the identified parameters of a multi-group model by adding up one-group dimensions. Group
 * 1 counts in full; in later groups the shared parameters are held first, so they are not counted
 * again.
 */
#include "model/group_identification.h"

#include <algorithm>

#include "model/identification.h"

namespace vornfit {

RatingModel own_part(const RatingModel& group, const GroupFreedom& freedom, size_t g) {
  RatingModel own = group;
  if (g == 0) return own;
  // Parameters already held are skipped, so the list gets no duplicates; sorting then restores
  // ascending order after the appends.
  for (int K = 1; K <= own.NPARM; ++K)
    if (!per_group(own, freedom, K) && std::find(own.held_fixed.begin(), own.held_fixed.end(), K) == own.held_fixed.end())
      own.held_fixed.push_back(K);
  std::sort(own.held_fixed.begin(), own.held_fixed.end());
  return own;
}

int group_model_dimension(const std::vector<RatingModel>& groups, const GroupFreedom& freedom, const std::vector<double>& free) {
  const GroupMap map = parameter_map(groups.front(), freedom, groups.size());
  std::vector<double> parm(map.per_group_size());
  int dimension = 0;
  for (size_t g = 0; g < groups.size(); ++g) {
    map.to_group(free, g, parm);
    dimension += model_dimension(own_part(groups[g], freedom, g), parm);
  }
  return dimension;
}

}  // namespace vornfit

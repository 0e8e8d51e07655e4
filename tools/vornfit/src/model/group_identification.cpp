#include "model/group_identification.h"

#include <algorithm>

#include "model/identification.h"

namespace vornfit {

int group_model_dimension(const std::vector<RatingModel>& groups, const GroupFreedom& freedom, const std::vector<double>& free) {
  const GroupMap map = parameter_map(groups.front(), freedom, groups.size());
  std::vector<double> parm(map.per_group_size());
  map.to_group(free, 0, parm);
  int dimension = model_dimension(groups.front(), parm);
  for (size_t g = 1; g < groups.size(); ++g) {
    RatingModel own = groups[g];
    for (int K = 1; K <= own.NPARM; ++K)
      if (!per_group(own, freedom, K) && std::find(own.held_fixed.begin(), own.held_fixed.end(), K) == own.held_fixed.end())
        own.held_fixed.push_back(K);
    std::sort(own.held_fixed.begin(), own.held_fixed.end());
    map.to_group(free, g, parm);
    dimension += model_dimension(own, parm);
  }
  return dimension;
}

}  // namespace vornfit

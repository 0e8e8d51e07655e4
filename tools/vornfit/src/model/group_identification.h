// The dimension of a model of several groups: the rank of the Jacobian of
// every group's cell probabilities by the free vector. The shared
// parameters and group 1's own are group 1's model, with its dimension
// (identification.h); each further group adds the rank of its cells'
// Jacobian by its own parameters alone, the others held. That is exact:
// the directions group 1 cannot see are its exact invariances, and what
// one of them moves in another group its own parameters can move back.
// So a group whose locations, thresholds and errors are its own has its own
// origin and unit, and one whose weights are its own adds C - 1, not C.
#pragma once

#include <vector>

#include "model/group_map.h"

namespace vornfit {

// `free`: a free vector of the map of `groups` (whose held-fixed values it gives).
int group_model_dimension(const std::vector<RatingModel>& groups, const GroupFreedom& freedom, const std::vector<double>& free);

// Group g's model (from 0) with the parameters it shares with group 1
// held fixed; group 1's as it is. The rank of its directions is what the
// group adds.
RatingModel own_part(const RatingModel& group, const GroupFreedom& freedom, size_t g);

}  // namespace vornfit

// Data sets drawn from a fitted model, for the parametric bootstrap: as
// many cases as the model's data has, each given a class by the class
// probabilities and then a rating by every rater that rated the case it
// stands for (its missing ratings stay missing), independently within the
// class. The random numbers of a data set
// come from the seed and its own index only, so a replicate is the same
// whichever thread draws it and whenever.
#pragma once

#include <cstdint>
#include <vector>

#include "data/pattern_table.h"
#include "model/covariate_rows.h"
#include "model/rating_model.h"

namespace vornfit {

// Throws ToolError when the model has a negative probability to draw from
// (thresholds out of order).
void check_drawable(const RatingModel& m, const std::vector<double>& parm);
// The data set of `index`; throws as check_drawable does.
PatternTable simulate_table(const RatingModel& m, const std::vector<double>& parm, uint64_t seed, uint64_t index);

// The same with a membership part, conditionally on the covariates: each
// case keeps its covariate profile and the raters that rated it, and is
// given a class by its profile's class probabilities. The rows are the
// replicate's (pattern, profile) pairs, the profiles and their centre the
// model's own.
CovariateRows simulate_covariate_rows(const RatingModel& m, const Membership& b, const std::vector<double>& parm,
                                      uint64_t seed, uint64_t index);

}  // namespace vornfit

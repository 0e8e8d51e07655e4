// The category probability curves of a fitted rater: the probability of
// each category for a case at any point of the latent continuum, by the
// ogive, thresholds, bias and measurement error the objective function uses
// for a class at that location.
#pragma once

#include <vector>

#include "model/rating_model.h"

namespace vornfit {

// P(category j | theta) at index j - 1, for rater i (1-based), at the
// model quantities x.
std::vector<double> category_probabilities(const RatingModel& m, const ModelPoint& x, int i, double theta);

// Where the cumulative probability of rater i crosses 1/2 at the lower
// boundary of category j: the threshold shifted by the rater's bias.
double threshold_position(const RatingModel& m, const ModelPoint& x, int i, int j);

}  // namespace vornfit

// The start values that prepare derives from the data, in the order of the
// parameter vector, each rounded to 2 decimals:
//   class locations   spread evenly from -C/2 to C/2 (0 for one class)
//   class weights     1 each (equal class probabilities)
//   measurement error 1 each
//   biases            0 each
//   thresholds        the normal quantiles of the cumulative marginal
//                     proportions of the rater (of all raters pooled when the
//                     threshold set is common), kept within 2% of 0 and 1 and
//                     scaled by sqrt(1 + v), v the variance of the locations:
//                     a rater's latent response then has the spread that
//                     the marginal proportions show.
#pragma once

#include <vector>

#include "data/pattern_table.h"
#include "model/model.h"

namespace vornfit {

std::vector<double> data_start(const Model& m, const PatternTable& t);

// x such that the standard normal distribution function at x is p, 0 < p < 1.
double normal_quantile(double p);

}  // namespace vornfit

// The gradient-based fitter: maximises the model's own log-likelihood with
// NLopt's bounded limited-memory BFGS (Liu and Nocedal, 1989), from a start
// vector, over the parameters not held fixed and within the limits the
// batch program's search keeps (search_space.h), with each threshold set
// ordered by construction (a first threshold and non-negative increments).
// Each search starts on the canonical scale; one that ends with a location
// or an alpha on its limit goes on from its end carried back there.
#pragma once

#include <vector>

#include "model/membership.h"
#include "model/rating_model.h"

namespace vornfit {

// parm: the engine's vector, within the limits, its thresholds in order,
// its class weights summing to 1, on the canonical scale (or the nearest
// the limits allow: gauged()), with the likelihood the search found.
struct GradientEstimate {
  std::vector<double> parm;
  bool converged = false;  // false: stopped at the evaluation limit, or failed
  int evaluations = 0;
};

// With a membership part, `start` and the estimate go on after NPARM with
// its coefficients (those `start` lacks start at 0).
GradientEstimate fit_by_gradient(const RatingModel& m, const std::vector<double>& start, int max_evaluations,
                                 const Membership* membership = nullptr);

}  // namespace vornfit

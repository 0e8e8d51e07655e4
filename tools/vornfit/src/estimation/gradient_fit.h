// The gradient-based fitter: maximises the model's own log-likelihood with
// NLopt's bounded limited-memory BFGS (Liu and Nocedal, 1989), from a start
// vector, over the parameters not held fixed and within the limits the
// batch program's search keeps: locations -15 to 15, class weights 0 to
// 1e8, measurement errors 0.01 (as a single-precision number) to 10.
#pragma once

#include <vector>

#include "model/rating_model.h"

namespace vornfit {

struct GradientEstimate {
  std::vector<double> parm;
  bool converged = false;  // false: stopped at the evaluation limit, or failed
  int evaluations = 0;
};

GradientEstimate fit_by_gradient(const RatingModel& m, const std::vector<double>& start, int max_evaluations);

}  // namespace vornfit

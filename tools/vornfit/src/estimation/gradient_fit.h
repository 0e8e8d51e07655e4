// The gradient-based fitter: maximises the model's own log-likelihood with
// NLopt's bounded limited-memory BFGS (Liu and Nocedal, 1989), from a start
// vector, over the parameters not held fixed and within the limits the
// batch program's search keeps (search_space.h), with each threshold set
// ordered by construction (a first threshold and non-negative increments).
// Each search starts on the canonical scale; one that ends with a location
// or an alpha on its limit goes on from its end carried back there.
#pragma once

#include <nlopt.hpp>
#include <vector>

#include "model/membership.h"
#include "model/rating_model.h"

namespace vornfit {

// parm: the engine's vector, within the limits, its thresholds in order,
// its class weights summing to 1, on the canonical scale (or the nearest
// the limits allow: gauged()), with the likelihood the search found.
// Converged when a step changes -LL / N by less than this, relatively, or
// every coordinate by less than kParameterTolerance, relatively.
inline constexpr double kValueTolerance = 1e-12, kParameterTolerance = 1e-10;
// The value of a point where an observed pattern has no probability: far
// above any likelihood, finite so that the line search backs off from it.
inline constexpr double kRuledOutValue = 1e300;
// The corrections L-BFGS keeps. NLopt's own choice is 10 MB of them (or
// one per allowed evaluation), allocated by every search: 21 MB for 41
// parameters, held by every thread at once. A fit takes tens of
// iterations: only a search past this many forgets its oldest corrections.
inline constexpr unsigned kStoredCorrections = 256;

// Minimises `objective` from y (left at the end) within the bounds by
// L-BFGS with the tolerances above; whether it converged (false: stopped
// at the evaluation limit, 0 for none, or failed).
bool minimise_by_lbfgs(nlopt::vfunc objective, void* data, const std::vector<double>& lower, const std::vector<double>& upper,
                       std::vector<double>& y, int max_evaluations);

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

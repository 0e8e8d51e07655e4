// What a statistician would question in a fit, and the order in which fits
// are preferred: proper converged fits first, by their likelihood, then
// fits with a flag, then those that did not converge, and degenerate fits
// last of all.
#pragma once

#include <string>
#include <vector>

#include "model/likelihood.h"
#include "model/membership.h"
#include "model/rating_model.h"

namespace vornfit {

// A rating probability below this is a boundary estimate, where the data
// may no longer identify the parameters that move it.
inline constexpr double kBoundaryProbability = 1e-8;

// The flags, as written in every output.
inline constexpr const char* kNotConverged = "not-converged";
inline constexpr const char* kDegenerate = "degenerate";
inline constexpr const char* kDisordered = "disordered-thresholds";
inline constexpr const char* kOnLimit = "on-search-limit";
inline constexpr const char* kEmptyClassFlag = "empty-class";
inline constexpr const char* kCoincide = "classes-coincide";
// Set by the analysis of a chosen fit (fit_analysis.h), not by check_fit:
// the estimate is on the boundary of the parameter space. The maximum of
// the likelihood often is, so it does not rank a fit lower.
inline constexpr const char* kBoundary = "boundary";

struct FitCheck {
  Likelihood lik;
  bool converged = false;
  std::vector<std::string> flags;
  std::vector<int> on_limit;  // parameter numbers (from 1) on a search limit
  int boundary_probabilities = 0;  // rating probabilities p(i, c, j) from 0 to kBoundaryProbability

  bool proper() const { return flags.empty(); }
  bool has(const char* flag) const;
  // 0 proper, 1 flagged, 2 not converged, 3 degenerate.
  int tier() const;
  bool operator==(const FitCheck&) const = default;
};

FitCheck check_fit(const RatingModel& m, const std::vector<double>& parm, bool converged);

// A fit with covariates of class membership, by its own likelihood: ranked
// by convergence and LL alone (its class weights are those at the mean
// covariates, so an empty class there is no flaw), degenerate when some
// case's probability is 0.
FitCheck check_membership_fit(const RatingModel& m, const Membership& b, const std::vector<double>& parm,
                              bool converged);

// Whether fit a is preferred to fit b: the lower tier, then the higher LL.
// Ties are left to the caller.
bool preferred(const FitCheck& a, const FitCheck& b);

// "a, b" (or "" for none).
std::string flag_text(const std::vector<std::string>& flags, const char* separator = ", ");

}  // namespace vornfit

// The observed information of a model with a membership part: the Hessian
// of LL by central differences of its analytic gradient (the kernel's),
// over the free parameters and the coefficients, taken on the directions
// the model's exact invariances do not move (the weights' scale, the
// continuum's origin and unit: identification.h), and inverted there. The
// coefficients and the log odds of the classes at the mean covariates do
// not move along the invariances, so their standard errors are those of
// an identified parametrisation.
#pragma once

#include <Eigen/Dense>
#include <optional>
#include <string>
#include <vector>

#include "model/membership.h"
#include "model/rating_model.h"

namespace vornfit {

struct MembershipInformation {
  std::string unavailable;     // why there is none ("" when there is)
  std::vector<int> free;       // parameter numbers (from 1) it is over: coefficients after NPARM
  Eigen::MatrixXd covariance;  // over `free`, in their order
};

// The inverse of the observed information -H on the directions the columns
// of `along` (over the same parameters) do not span, 0 along them; none,
// with `why` set, when it is not positive definite there with a condition
// number below 1 / 1e-12.
std::optional<Eigen::MatrixXd> covariance_off(const Eigen::MatrixXd& H, const Eigen::MatrixXd& along, std::string& why);

// `threads`: at most this many (0: one per core) share the differences.
MembershipInformation membership_information(const RatingModel& m, const Membership& b, const std::vector<double>& parm,
                                             int threads = 0);

// The standard errors by the delta method of quantities of partials D
// (row per quantity, column K - 1 over the whole vector), the parameters
// outside info.free held as known; NaN for all when there is no
// information.
std::vector<double> membership_delta_errors(const MembershipInformation& info, const Eigen::MatrixXd& D);

// The estimates the membership reports and their standard errors (NaN
// where there is none): the intercepts, at the mean covariates (multinomial: ln
// w_c / w_1 of classes 2..C; ordinal: theta_c of c = 1..C - 1), and the
// coefficients in their order (multinomial: each class's of each
// covariate, classes 2.. against class 1; ordinal: one per covariate).
struct MembershipEstimates {
  std::vector<double> intercept, intercept_se, coefficient, se;
};
MembershipEstimates membership_estimates(const RatingModel& m, const Membership& b, const std::vector<double>& parm,
                                         const MembershipInformation& info);

}  // namespace vornfit

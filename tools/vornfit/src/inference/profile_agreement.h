// How the raters of a fit whose cases differ in their class probabilities
// agree and classify (fit_agreement.h): a model with covariates of class
// membership, whose cases each have their own, and a model of groups,
// whose cases have their group's class probabilities and rater
// parameters. The latent points carry a profile per kind of case
// (latent_points.h): the implied tables are over all the cases, and each
// case is classified by its own probabilities, so the accuracy and the
// panel design are the means over the cases of what their own model says.
#pragma once

#include <vector>

#include "inference/fit_agreement.h"
#include "inference/group_analysis.h"
#include "inference/membership_fit.h"

namespace vornfit {

// `chosen` and `threads` as fit_agreement's.
FitAgreement membership_agreement(const MembershipFit& f, const std::vector<int>& chosen = {}, int threads = 1);
FitAgreement group_agreement(const GroupFit& f, const std::vector<int>& chosen = {}, int threads = 1);

// The cases of every group as one model: group after group, under the design.
RatingModel pooled_cases(const std::vector<RatingModel>& groups);

}  // namespace vornfit

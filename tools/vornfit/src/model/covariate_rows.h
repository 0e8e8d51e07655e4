// The cases of a model with a membership part as the likelihood takes them:
// one row per distinct (pattern, covariate profile) pair with its
// frequency, since each profile has its own class probabilities.
#pragma once

#include <string>
#include <vector>

#include "model/membership.h"
#include "model/rating_model.h"

namespace vornfit {

struct CovariateRows {
  RatingModel cases;  // no design yet (with_design() gives it one)
  Membership membership;
};

// `patterns[n]` (0 for a missing rating) and `covariates[n]` of row n,
// which stands for `weights[n]` cases (1 each when there are none); rows
// and profiles in the order they first occur, the profiles centred.
CovariateRows covariate_rows(int NITEM, int NCAT, const std::vector<std::vector<int>>& patterns,
                             const std::vector<std::vector<double>>& covariates, std::vector<std::string> names,
                             MembershipForm form, const std::vector<double>& weights = {});

}  // namespace vornfit

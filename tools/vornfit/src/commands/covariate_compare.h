// compare --covariates: each model of the grid fitted once more with the
// covariates of class membership (membership_fit.h) to the same cases, and
// the likelihood-ratio test of the model without them (all coefficients
// 0, an interior point: chi-square with the coefficients' count as df).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "inference/compared_model.h"
#include "inference/membership_fit.h"
#include "inference/multi_start.h"
#include "model/covariate_rows.h"
#include "store/control_file.h"

namespace vornfit {

struct CovariateComparison {
  const ComparedModel* without;  // the grid's fit of the model
  MembershipFit with;
  double LR = 0, p = 0;
  int df = 0;
};

// Every model of `rows` of 2 classes or more, in their order, fitted from
// its fit without covariates and restarts of it. `control` gives each
// model's prepared control file.
std::vector<CovariateComparison> compare_covariates(const std::vector<ComparedModel>& rows, const CovariateRows& cases,
                                                    const std::function<ControlFile(const Model&)>& control,
                                                    const FitOptions& options);

// The table compare prints after the grid's.
std::string covariate_table(const std::vector<CovariateComparison>& c, const Membership& b);

}  // namespace vornfit

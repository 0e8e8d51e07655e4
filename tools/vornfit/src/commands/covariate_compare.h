// compare --covariates: each model of the grid fitted once more with the
// covariates of class membership (membership_fit.h) to the same cases, and
// the likelihood-ratio test of the model without them (all coefficients
// 0, an interior point: chi-square with the coefficients' count as df).
// With --blrt, the bootstrap LR test of C - 1 against C classes, both with
// the covariates (a null of 1 class has none to take), drawn conditionally
// on every case's own covariates.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "inference/blrt.h"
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
  std::optional<double> blrt_p;  // of classes - 1 against these classes, both with the covariates
  std::string blrt_failure;      // why that test could not be made
  int blrt_replicates = 0;
};

// Every model of `rows` of 2 classes or more, in their order, fitted from
// its fit without covariates and restarts of it, all in one run. `control`
// gives each model's prepared control file. With blrt.replicates > 0 each
// is tested against its model of one class fewer, which is fitted with the
// covariates when the grid lacks it.
std::vector<CovariateComparison> compare_covariates(const std::vector<ComparedModel>& rows, const CovariateRows& cases,
                                                    const std::function<ControlFile(const Model&)>& control,
                                                    const FitOptions& options, const BlrtOptions& blrt,
                                                    const Progress& progress = nullptr);

// The table compare prints after the grid's.
std::string covariate_table(const std::vector<CovariateComparison>& c, const Membership& b);

// compare.csv with the covariates: the grid's table `grid` (comparison_csv)
// with the columns covariates, membership, LR, LR_df and LR_p after its
// own, blank in its rows, and a row per model fitted with the covariates,
// whose LR test is against the same model without them.
std::string covariate_csv(const std::string& grid, const std::vector<CovariateComparison>& c, const Membership& b);

}  // namespace vornfit

// The bootstrap likelihood-ratio test of C - 1 against C classes (McLachlan,
// 1987; Nylund, Asparouhov and Muthen, 2007): B data sets are drawn from the
// fit of C - 1 classes, and each is fitted with C - 1 classes (from the
// C - 1 estimate and restarts of it) and with C classes (from the C - 1
// estimate with its largest class split in two, restarts of that, and the
// data's own start). The p-value is (1 + #{2 (LL_C - LL_C-1) of a replicate
// >= the observed one}) / (B + 1); a replicate whose statistic is not a
// number counts as exceeding.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "parallel/parallel_fit.h"
#include "store/control_file.h"

namespace vornfit {

struct BlrtOptions {
  int replicates = 0;
  int starts = 3;  // per hypothesis and replicate
  int jobs = 0;
  uint64_t seed = 1;
  Method method = Method::lbfgs;
};

// One test: the fits of C - 1 classes (null) and C classes (alternative).
// With covariates of class membership the models are over the covariate
// rows (covariate_rows.h), null_parm goes on with the null's coefficients,
// and the replicates are drawn conditionally on the covariates: every case
// keeps its own.
struct BlrtStep {
  RatingModel null_model;
  std::vector<double> null_parm;
  double null_LL = 0, alternative_LL = 0;
  ControlFile null_control, alternative_control;  // as prepared from the data
  std::shared_ptr<const Membership> null_membership = nullptr;  // null: no covariates
  MembershipForm alternative_form = MembershipForm::multinomial;
};

struct BlrtResult {
  double observed = 0;  // 2 (LL_C - LL_C-1)
  double p = 0;
  // Why the test of this step could not be made (no data can be drawn
  // from the null fit, or a replicate's fit failed); "" when it was. The
  // other steps go on.
  std::string failure;
};

// The start of C classes from the estimate of C - 1: the most probable class
// split into two, half as probable each, half a unit of the locations'
// spread (or of the error scale for 1 class) either side of it.
std::vector<double> split_class_start(const RatingModel& null_model, const std::vector<double>& null_parm);

// The same with covariates: the split class takes the coefficients of the
// class it splits (multinomial; none for a null of 1 class), the ordinal
// slopes stay, and the alternative's coefficients go on after its rater
// part.
std::vector<double> split_membership_start(const RatingModel& null_model, const Membership& null_membership,
                                           MembershipForm alternative_form, const std::vector<double>& null_parm);

// Runs every step's replicates in one pool of threads; results in step order.
std::vector<BlrtResult> blrt(const std::vector<BlrtStep>& steps, const BlrtOptions& options, const Progress& progress);

}  // namespace vornfit

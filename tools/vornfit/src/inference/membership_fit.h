// The fit of a model whose class membership follows covariates, in one
// step: the rater part and the membership maximised together by the
// gradient fitter from the prepared start (coefficients 0) and random
// restarts of it, as fit takes them, and what is reported of the winner:
// its LL, the model's dimension (the rater part's, identification.h, and
// one per coefficient), the information criteria, the coefficients with
// their odds ratios and standard errors from one information matrix, and
// a Wald test per covariate (Dayton and Macready 1988; one step rather than
// classifying the cases first, whose effects are biased towards 0: Bolck,
// Croon and Hagenaars 2004, Vermunt 2010).
#pragma once

#include <string>
#include <vector>

#include "inference/fit_analysis.h"
#include "inference/membership_errors.h"
#include "inference/multi_start.h"
#include "inference/rater_accuracy.h"
#include "model/covariate_rows.h"
#include "model/pattern_class.h"
#include "store/control_file.h"

namespace vornfit {

struct MembershipStart {
  int start = 1;
  std::vector<double> parm;  // the engine's vector, then the coefficients (the winner's alone)
  double LL = 0;
  bool converged = false;
  int evaluations = 0;
  double seconds = 0;
};

// The joint test that a design column's coefficients (one per class 2..C,
// or the one ordinal slope) are all 0, or those of all the dummies of a
// factor: df (levels - 1) x (C - 1), or levels - 1 in the ordinal form.
struct WaldTest {
  std::string covariate;  // the design column, or the factor
  double statistic = 0;   // NaN without standard errors
  int df = 0;
  double p = 0;
  int columns = 1;  // the design columns it is over: a factor's dummies
};

struct MembershipFit {
  RatingModel model;  // the rater part's design and the rows
  Membership membership;
  std::vector<MembershipStart> starts;
  size_t winner = 0;
  InformationCriteria ic;
  MembershipInformation info;
  MembershipEstimates estimates;
  std::vector<WaldTest> wald;  // per design column, then per factor of 2 dummies or more
  // Each rater's accuracy, every case classified by its own class
  // probabilities (rater_accuracy.h), with standard errors by the delta method.
  std::vector<RaterAccuracy> accuracy;
  const MembershipStart& best() const { return starts[winner]; }
};

// Throws ToolError when the covariates with a constant are linearly
// dependent over the cases (their coefficients are then not identified).
// The starts are fitted side by side on options.jobs threads (and ranks),
// and the winner is the same on any number of them.
MembershipFit fit_membership(const ControlFile& prepared, const CovariateRows& rows, const FitOptions& options,
                             const Progress& progress = nullptr);
// The same for several models of the rows at once, every start of each in
// one run: a fit per prepared control file, in their order.
std::vector<MembershipFit> fit_memberships(const std::vector<ControlFile>& prepared, const CovariateRows& rows,
                                          const FitOptions& options, const Progress& progress = nullptr);

// The same model with its classes numbered by rising location: locations
// and weights permuted and, multinomial, each class's coefficients taken
// against the new class 1 (b_c - b_1). The ordinal form is left as it is:
// its classes' order is the model's own.
std::vector<double> classes_by_location(const RatingModel& m, const Membership& b, const std::vector<double>& parm);

// What is reported of the winner of the starts: its dimension, criteria,
// information, estimates and tests, on `threads` threads (0: one per core).
MembershipFit analyse_membership(RatingModel m, Membership b, std::vector<MembershipStart> starts, size_t winner,
                                 int threads = 0);

// Cases classified by their own class probabilities: pattern n (0 for a
// missing rating) with covariates[n] (as the data have them, not centred);
// classes by number, the score by the fit's locations.
struct CaseMembership {
  std::vector<double> prior;  // the case's class probabilities by its covariates
  PatternClass cls;
};
std::vector<CaseMembership> classify_by_covariates(const MembershipFit& f, const std::vector<std::vector<int>>& patterns,
                                                   const std::vector<std::vector<double>>& covariates);

// Throws ToolError, naming `option` ("--method" or R's "method"), unless
// `method` is lbfgs: the engine has no covariates.
void refuse_engine_method(Method method, const std::string& option);

// The chi-square distribution's upper tail at x on df degrees of freedom.
double chi_square_upper(double x, int df);

}  // namespace vornfit

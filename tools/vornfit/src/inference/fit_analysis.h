// A fit as vornfit reports it: the model's own likelihood, the identified
// parameter count with the degrees of freedom and information criteria
// that follow from it, the flags, and every quantity on the canonical scale
// with its standard error beside the engine's raw value.
#pragma once

#include <Eigen/Dense>
#include <optional>
#include <string>
#include <vector>

#include "estimation/fit_check.h"
#include "inference/agreement.h"
#include "inference/local_fit.h"
#include "inference/rater_accuracy.h"
#include "model/canonical.h"
#include "model/rating_model.h"

namespace vornfit {

struct ReportedEstimate {
  Quantity quantity;
  int parameter = 0;  // the engine's parameter number; 0 for the last bias, which the others fix
  double estimate = 0;         // canonical
  double engine_estimate = 0;  // as OUTPUT and START show it
  std::optional<double> se;
  std::string se_note;  // why there is no standard error
};

struct InformationCriteria {
  int parameters = 0;   // the model's dimension (identification.h)
  double df = 0;        // NCAT^NITEM - 1 - parameters (with missing ratings: RatingModel::saturated_parameters - parameters)
  double AIC = 0, BIC = 0, aBIC = 0, CAIC = 0;
};

// -2 LL + penalty: AIC 2p, BIC p ln N, the sample-size adjusted BIC
// p ln((N + 2) / 24), CAIC p (ln N + 1).
InformationCriteria information_criteria(const RatingModel& m, double LL, int parameters);

// The probability that a rater gives a category to a case of a class
// (canonical number), with its standard error by the delta method.
struct ResponseProbability {
  int rater = 0, cls = 0, category = 0;
  double probability = 0;
  std::optional<double> se;
  std::string se_note;
};

// An estimate at the boundary of the parameter space: a rater's category
// that some classes (or every class, its thresholds then equal) give a
// probability of 0, or a pair of classes that coincide.
struct BoundaryEstimate {
  int rater = 0, category = 0;  // 0 for a pair of classes
  std::vector<int> classes;     // canonical numbers: where the probability is 0, or the pair
  bool every_class = false;
};

struct FitAnalysis {
  FitCheck check;  // with the flag kBoundary when the local rank is below the dimension
  int local_rank = 0;  // the directions the data see at this estimate (identification.h)
  std::vector<BoundaryEstimate> boundary;
  InformationCriteria ic;
  std::vector<int> order;  // engine class of each canonical class
  std::vector<ReportedEstimate> estimates;
  // covariance[k][l] of estimates k and l; NaN where either has no standard
  // error, empty when none has one.
  std::vector<std::vector<double>> covariance;
  std::vector<ResponseProbability> responses;  // by rater, class, category
  std::vector<RaterAccuracy> accuracy;          // by rater
  std::vector<PairResidual> residuals;
  // Each pair's observed agreement (its implied one left empty), counted
  // from the same tables as its residual.
  std::vector<PairAgreement> observed_pairs;
  ClassificationQuality quality;
};

// The lines that say which estimates are at the boundary and which are
// weakly identified (kWeakNote), rater names and category labels from
// `raters` and `levels`; "" when there are none.
std::string boundary_note(const FitAnalysis& f, const std::vector<std::string>& raters,
                          const std::vector<std::string>& levels);
// One line per boundary estimate, as the JSON export lists them.
std::vector<std::string> boundary_lines(const FitAnalysis& f, const std::vector<std::string>& raters,
                                        const std::vector<std::string>& levels);

// The notes of a standard error: a quantity moved along directions the
// data cannot see at a boundary estimate, one whose parameter is on a
// search limit (held as known), and one whose standard error is over
// kWeakFactor times its scale (the larger of 1 and its size), which a
// nearly flat likelihood gives.
inline constexpr const char* kAtBoundary = "at the boundary: not identified at this fit";
inline constexpr const char* kOnLimitNote = "on a search limit: held as known";
inline constexpr const char* kWeakNote = "weakly identified: the likelihood is nearly flat along it";
inline constexpr double kWeakFactor = 100;

// Lines on the classification quality and the largest bivariate residuals
// (rater names from `raters`).
std::string local_fit_lines(const FitAnalysis& f, const std::vector<std::string>& raters);

// Two thresholds of a set kept equal at the edge of their order (a category
// the rater never used): the directions that would part them, over
// `parameters`, as identify() holds them.
Eigen::MatrixXd parted_thresholds(const RatingModel& m, const std::vector<double>& parm, const std::vector<int>& parameters);
// Marks the standard errors that the fit's edges decide: none for a
// parameter on a search limit, kAtBoundary, kWeakNote.
void note_edges(FitAnalysis& f);

// `threads`: at most this many (0: one per core) share each step;
// `dimension`: the model's dimension when the fit's own analysis has
// already found it (estimate.json keeps it), so that it is not sought again.
FitAnalysis analyse_fit(const RatingModel& m, const std::vector<double>& parm, bool converged, int threads = 0,
                        std::optional<int> dimension = {});

// The rating probabilities of every rater, class (canonical order) and
// category, with their standard errors from `info` by the delta method
// with their analytic partials.
struct Information;
std::vector<ResponseProbability> response_probabilities(const Information& info, const RatingModel& m,
                                                        const std::vector<double>& parm, const std::vector<int>& order);

// The parameter number of a reported quantity in the engine's vector.
int engine_parameter(const RatingModel& m, const Quantity& q, const std::vector<int>& order);

}  // namespace vornfit

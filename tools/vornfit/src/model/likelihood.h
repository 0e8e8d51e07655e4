// The model's own likelihood of the observed ratings at a parameter vector:
// the probabilities of RatingModel, without the objective's floor on the
// expected frequencies.
#pragma once

#include <cmath>
#include <vector>

#include "model/rating_model.h"
#include "run/engine.h"

namespace vornfit {

// An observed pattern that the model gives less than this fraction of its
// probability under independence (the product of each rating's observed
// share) is one the model all but rules out: the fit is degenerate. The
// fraction is the objective's floor. Measured against independence, not
// against 1, so that a pattern of many raters, whose probability is small
// under any model, is not taken for one ruled out.
inline constexpr double kRuledOut = vorn::kExpectedFloor;

struct Likelihood {
  // LL = sum F ln P over the observed patterns (P = E / N); minus infinity
  // when the model gives an observed pattern a probability of 0 or less.
  double LL = 0;
  // Against the saturated model of each missingness pattern g (of all
  // patterns when no rating is missing), with E = N_g P and N_g the cases
  // of g: G2 = 2 sum F ln(F / E), infinite with LL, and Pearson's X2 over
  // every pattern g's ratings can take: the unobserved ones expect N_g -
  // sum E cases together, so X2 = sum F^2 / E - N.
  double G2 = 0;
  double X2 = 0;
  // The least ratio of an observed pattern's probability to its
  // probability under independence, as its natural log.
  double least_log_ratio = 0;
  bool degenerate() const { return least_log_ratio < std::log(kRuledOut); }
  bool operator==(const Likelihood&) const = default;
};

Likelihood likelihood(const RatingModel& m, const std::vector<double>& parm);

// d LL / d PARM(K) at index K - 1. REQUIRES: every observed P above 0.
std::vector<double> loglikelihood_gradient(const RatingModel& m, const std::vector<double>& parm);

// LL, and its gradient in `gradient` (resized to NPARM); minus infinity,
// with the gradient left at 0, when an observed pattern has P <= 0.
double loglikelihood_and_gradient(const RatingModel& m, const std::vector<double>& parm, std::vector<double>& gradient);

}  // namespace vornfit

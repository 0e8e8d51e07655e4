// The model's own likelihood of the observed ratings at a parameter vector:
// the probabilities of RatingModel, without the objective's floor on the
// expected frequencies.
#pragma once

#include <vector>

#include "model/objective.h"
#include "rating_model.h"

namespace vornfit {

// An observed pattern whose expected frequency is below the objective's
// floor is one the model all but rules out, and where what the search
// minimised was no longer the likelihood: the fit is degenerate.
inline constexpr double kDegenerateExpected = vorn::EXPMIN;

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
  double smallest_expected = 0;  // the least E of an observed pattern
  bool degenerate() const { return smallest_expected < kDegenerateExpected; }
};

Likelihood likelihood(const RatingModel& m, const std::vector<double>& parm);

// d LL / d PARM(K) at index K - 1. REQUIRES: every observed P above 0.
std::vector<double> loglikelihood_gradient(const RatingModel& m, const std::vector<double>& parm);

// LL, and its gradient in `gradient` (resized to NPARM); minus infinity,
// with the gradient left at 0, when an observed pattern has P <= 0.
double loglikelihood_and_gradient(const RatingModel& m, const std::vector<double>& parm, std::vector<double>& gradient);

}  // namespace vornfit

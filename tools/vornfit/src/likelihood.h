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
  double G2 = 0;  // 2 sum F ln(F / E), infinite with LL
  // Pearson's X2 over all NCAT^NITEM patterns: the unobserved ones expect
  // N - sum E cases together, so X2 = sum F^2 / E - N.
  double X2 = 0;
  double smallest_expected = 0;  // the least E of an observed pattern
  bool degenerate() const { return smallest_expected < kDegenerateExpected; }
};

Likelihood likelihood(const RatingModel& m, const std::vector<double>& parm);

// d LL / d PARM(K) at index K - 1. REQUIRES: every observed P above 0.
std::vector<double> loglikelihood_gradient(const RatingModel& m, const std::vector<double>& parm);

}  // namespace vornfit

// The likelihood-ratio test of rater bias: a model with a bias per rater
// (one threshold set shifted for each rater) against the same model with
// common thresholds, which it contains (every bias 0). 2 (LL_bias -
// LL_common) is referred to chi-square with the difference of the models'
// dimensions as its degrees of freedom; the biases are inside their space
// under the null, so the usual asymptotics hold. compare makes it for each
// pair of the two in its grid with the same classes, error and ogive.
#pragma once

#include <string>
#include <vector>

#include "inference/compared_model.h"

namespace vornfit {

struct BiasTest {
  Model bias;  // the model with biases; the null is it with identical thresholds
  double LR = 0;
  int df = 0;
  double p = 1;
  bool flagged = false;  // either fit has a flag (fit_check.h)
};

// The tests of the rows' pairs, in the rows' order of their bias models.
std::vector<BiasTest> bias_tests(const std::vector<ComparedModel>& rows);

// One line per test; "" when there is none.
std::string bias_test_lines(const std::vector<BiasTest>& tests);

}  // namespace vornfit

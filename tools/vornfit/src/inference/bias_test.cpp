/*
 * Pairs the rows that have a bias per rater with the rows that have identical thresholds and agree
 * in classes, error and ogive, and turns each pair's log-likelihoods into a chi-square test. The
 * results are then written as text, one line per test.
 */
#include "inference/bias_test.h"

#include <cstdio>

#include "inference/kappa.h"

namespace vornfit {

std::vector<BiasTest> bias_tests(const std::vector<ComparedModel>& rows) {
  std::vector<BiasTest> out;
  for (const ComparedModel& b : rows) {
    if (b.model.thresholds != ThresholdModel::bias) continue;
    for (const ComparedModel& c : rows) {
      const Model& n = c.model;
      if (n.thresholds != ThresholdModel::identical || n.classes != b.model.classes ||
          n.equal_error != b.model.equal_error || n.logistic != b.model.logistic)
        continue;
      // Log-likelihoods of -100 with biases and -103.5 without give LR 7. The test is still made
      // when a fit is not proper, but it carries the flag.
      BiasTest t{b.model, 2 * (b.fit.check.lik.LL - c.fit.check.lik.LL), b.fit.ic.parameters - c.fit.ic.parameters, 1,
                 !b.fit.check.proper() || !c.fit.check.proper()};
      // Without a positive difference in parameters there is no chi-square to refer to, so the
      // pair is left out.
      if (t.df <= 0) continue;
      t.p = chi_square_tail(t.LR, t.df);
      out.push_back(t);
    }
  }
  return out;
}

std::string bias_test_lines(const std::vector<BiasTest>& tests) {
  std::string s;
  for (const BiasTest& t : tests) {
    char line[256];
    const std::string latent = t.bias.trait ? "a latent trait"
                               : std::to_string(t.bias.classes) + (t.bias.classes == 1 ? " class" : " classes");
    std::snprintf(line, sizeof line, "bias test (LR, bias against identical thresholds): %s with %s: LR %.2f, df %d, p %.4g%s\n",
                  model_name(t.bias).c_str(), latent.c_str(), t.LR, t.df, t.p, t.flagged ? " (a fit is flagged)" : "");
    s += line;
  }
  return s;
}

}  // namespace vornfit

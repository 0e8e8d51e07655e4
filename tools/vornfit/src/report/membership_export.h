// export of a model with covariates of class membership, as one JSON
// document (export --json; export --csv spreads it over tables,
// export_csv.h):
//   design      title, source, raters, levels, classes, categories, model
//               options, membership form, covariates and their means, cases
//   fit         log-likelihood, parameters (the model's dimension), AIC,
//               BIC, aBIC, CAIC, evaluations, converged, and why there are
//               no standard errors (null when there are)
//   parameters  the engine's vector of the rater part and weights
//   classes     per class: location, probability at the mean covariates
//   membership  every intercept and coefficient: class (multinomial) or
//               threshold (ordinal), covariate (null for an intercept),
//               estimate, se, odds ratio and its se (coefficients)
//   wald_tests  per covariate: chi-square, df, p
//   rater_accuracy, agreement, panel_design
//               as a class fit's (agreement_json.h), each case classified
//               by its own class probabilities: the accuracy and the panel
//               are means over the cases, the implied tables over all cases
//   cases       every case of cases.csv: line, ratings by label, its own
//               class probabilities ("prior"), class, probability, score
//               and posterior, classes by number
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "inference/membership_directory.h"

namespace vornfit {

nlohmann::ordered_json membership_json(const MembershipDirectory& d);

}  // namespace vornfit

// export --json: the fitted model as one JSON document (nlohmann::json).
//   design          title, source, raters, levels, classes, categories,
//                   model options, cases, cells, data form
//   fit             G2, X2, parameters, DF, X2/DF, log-likelihood, AIC,
//                   Schwarz, evaluations, converged, error_matrix
//   estimates       by block: locations, class_probabilities,
//                   measurement_error, biases, thresholds; each with its
//                   parameter number and standard error (null when none)
//   frequencies     every stored cell: pattern (by the labels), observed,
//                   expected
//   classification  every stored cell: assigned class, its probability,
//                   score and the posterior probability of every class
//   response_probabilities  p(rater, class, level), canonical classes
//   cases           every case of DIR/cases.csv in the CSV's order: its
//                   line, ratings by label, and its classification as above
//   rater_accuracy, agreement, panel_design  (agreement_json.h)
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "inference/fitted_directory.h"

namespace vornfit {

nlohmann::ordered_json model_json(const FittedDirectory& m);
// A pattern by its labels, null for a missing rating.
nlohmann::ordered_json pattern_labels(const Labels& l, const std::vector<int>& pattern);
// A row's class, its probability, score and posterior.
void add_classification(nlohmann::ordered_json& row, const PatternClass& pc);
std::string export_json(const FittedDirectory& m);

}  // namespace vornfit

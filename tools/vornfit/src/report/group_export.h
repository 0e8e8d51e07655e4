// export of a model of groups of cases, as one JSON document (export
// --json; export --csv spreads it over tables, one per block):
//   design        title, source, raters, levels, classes, categories, model
//                 options, the group column, its groups, the rater blocks
//                 each group has its own of, cases
//   fit           log-likelihood, parameters (the grouped model's
//                 dimension), df, AIC, BIC, aBIC, CAIC, evaluations,
//                 converged, boundary, edge, and why there are no standard
//                 errors (null when there are)
//   groups        per group: its name and cases
//   class_probabilities  per group and class (by rising location): its
//                 location, probability and se
//   parameters    per group and parameter of the engine's vector: its
//                 number, block, value, and whether it is the group's own
//   rater_accuracy, agreement, panel_design  (agreement_json.h): each case
//                 classified by its own group's model, the accuracy and
//                 the panel's the means over the cases, the implied tables
//                 over all the cases
//   cases         every case of cases.csv: line, group, ratings by label,
//                 class, probability, score and posterior by its group's model
#pragma once

#include <nlohmann/json.hpp>

#include "inference/group_directory.h"

namespace vornfit {

nlohmann::ordered_json group_json(const GroupDirectory& d);

}  // namespace vornfit

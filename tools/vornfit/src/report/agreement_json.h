// The export's blocks of the raters' accuracy, agreement and the panel
// design (fit_agreement.h):
//   rater_accuracy  per rater: its accuracy with its standard error
//   agreement       the weights of the weighted kappa; per pair of raters
//                   the cases both rated, observed agreement, kappa and
//                   weighted kappa beside the model's, and the
//                   Stuart-Maxwell test; Fleiss' kappa observed and implied
//   panel_design    the chosen raters and, per k, the accuracy of the best
//                   k raters (who they are), of the average k and of the
//                   chosen list's first k, with how each was found
#pragma once

#include <nlohmann/json.hpp>

#include "inference/fitted_directory.h"

namespace vornfit {

nlohmann::ordered_json rater_accuracy_json(const FittedDirectory& m);
nlohmann::ordered_json agreement_json(const FittedDirectory& m);
nlohmann::ordered_json panel_design_json(const FittedDirectory& m);

}  // namespace vornfit

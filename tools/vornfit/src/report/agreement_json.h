// The export's blocks of the raters' accuracy, agreement and the panel
// design (fit_agreement.h):
//   rater_accuracy  per rater: its accuracy (or correlation with the trait)
//                   with its standard error
//   agreement       the weights of the weighted kappa; per pair of raters
//                   the cases both rated, observed agreement, kappa and
//                   weighted kappa beside the model's, and the
//                   Stuart-Maxwell test; Fleiss' kappa observed and implied
//   panel_design    the chosen raters and, per k, the accuracy of the best
//                   k raters (who they are), of the average k and of the
//                   chosen list's first k, with how each was found; for
//                   the latent trait, "measure": "reliability", the rows
//                   the reliability of the EAP score (panel_design.h)
#pragma once

#include <nlohmann/json.hpp>

#include "inference/fit_agreement.h"

namespace vornfit {

// Raters by their names in `raters`.
nlohmann::ordered_json rater_accuracy_json(const std::vector<RaterAccuracy>& accuracy, const std::vector<std::string>& raters);
nlohmann::ordered_json agreement_json(const RaterAgreement& a, const std::vector<std::string>& raters);
nlohmann::ordered_json panel_design_json(const PanelDesign& d, const std::vector<std::string>& raters);

}  // namespace vornfit

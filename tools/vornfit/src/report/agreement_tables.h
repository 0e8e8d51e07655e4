// The plot pages' tables of what a fit says about its raters
// (fit_agreement.h): each rater's accuracy (or correlation with the
// trait) with its standard error, the pairs' agreement observed and
// implied by the model, and the panel design by the raters per case.
#pragma once

#include <string>
#include <vector>

#include "inference/fit_agreement.h"

namespace vornfit {

// Raters by their names in `raters`, escaped for the page.
std::string accuracy_table(const std::vector<RaterAccuracy>& accuracy, const std::vector<std::string>& raters);
// Empty for a fit of one rater.
std::string pairs_table(const RaterAgreement& a, const std::vector<std::string>& raters);
std::string panel_table(const PanelDesign& d, const std::vector<std::string>& raters);

// The page's sections of the raters: the accuracy table, then the
// agreement in words and tables and the panel table with its figure,
// `caption` the figure's (escaped already).
std::string raters_sections(const std::vector<RaterAccuracy>& accuracy, const FitAgreement& a,
                            const std::vector<std::string>& raters, const std::string& caption);

}  // namespace vornfit

// The plot page of a model with covariates of class membership: the class
// probabilities against one covariate, the others at their means, over
// the covariate's observed range, with the class probabilities of every
// covariate profile of the cases as points; then the raters' accuracy,
// their agreement and the panel design with its figure (panel_chart.h),
// as a class fit's page has them, each case classified by its own class
// probabilities.
#pragma once

#include <string>

#include "inference/membership_directory.h"

namespace vornfit {

// `covariate`: a column of the design (covariates.csv's names); empty for
// the first. Throws ToolError for one the model does not have.
std::string membership_plot_html(const MembershipDirectory& d, const std::string& covariate);

}  // namespace vornfit

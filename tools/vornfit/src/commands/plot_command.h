// plot: the page of figures (plot.h) of the fitted model of a directory.
#pragma once

#include <string>

namespace vornfit {

// Writes the page to `out` and returns the line that says so; `panel`
// names the panel design's chosen raters (load_fitted_directory). A model
// with covariates gets its page of class probabilities against
// `covariate` (membership_plot.h; empty: the first) and takes no panel; a
// model without them refuses a covariate.
std::string plot_directory(const std::string& dir, const std::string& out, const std::string& panel = "",
                           const std::string& covariate = "");

}  // namespace vornfit

// plot: the page of figures (plot.h) of the fitted model of a directory.
#pragma once

#include <string>

namespace vornfit {

// Writes the page to `out` and returns the line that says so. A model with
// covariates gets its page of class probabilities against `covariate`
// (membership_plot.h; empty: the first); a model without them refuses one.
std::string plot_directory(const std::string& dir, const std::string& out, const std::string& covariate = "");

}  // namespace vornfit

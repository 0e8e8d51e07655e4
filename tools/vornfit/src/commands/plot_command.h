// plot: the page of figures (plot.h) of the fitted model of a directory.
#pragma once

#include <string>

namespace vornfit {

// Writes the page to `out` and returns the line that says so; `panel`
// names the panel design's chosen raters (load_fitted_directory).
std::string plot_directory(const std::string& dir, const std::string& out, const std::string& panel = "");

}  // namespace vornfit

// plot: the page of figures (plot.h) of the fitted model of a directory.
#pragma once

#include <string>

namespace vornfit {

// Writes the page to `out` and returns the line that says so.
std::string plot_directory(const std::string& dir, const std::string& out);

}  // namespace vornfit

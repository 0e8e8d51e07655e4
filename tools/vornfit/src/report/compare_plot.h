// compare's page: BIC against the number of classes, one line per model of
// the grid (threshold model, measurement error, ogive), each point marked
// when its best fit is flagged; then the same as differences from the lowest
// BIC on a scale the grid's fewest classes do not squeeze, each point
// labelled with the BLRT p-value of its step when the test was run, in its
// line's colour and clear of the other labels. Each trait model is a line
// of long dashes at its BIC in both, and a last figure shows the best trait
// model's density and the best class model's locations on one axis. One
// self-contained HTML file with SVG; `rows` in compare's rank order.
#pragma once

#include <string>
#include <vector>

#include "inference/compared_model.h"

namespace vornfit {

std::string comparison_page(const std::vector<ComparedModel>& rows, const std::string& source);

}  // namespace vornfit

// compare's page: BIC against the number of classes, one line per model of
// the grid (threshold model, measurement error, ogive), each point marked
// when its best fit is flagged and labelled with the BLRT p-value of its
// step when the test was run; each trait model a dashed line at its BIC,
// and a figure of the best trait's density and the best class model's
// locations on one axis. One self-contained HTML file with SVG. `rows` in
// compare's rank order.
#pragma once

#include <string>
#include <vector>

#include "inference/compared_model.h"

namespace vornfit {

std::string comparison_page(const std::vector<ComparedModel>& rows, const std::string& source);

}  // namespace vornfit

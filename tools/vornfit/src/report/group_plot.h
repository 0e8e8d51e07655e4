// The plot page of a model of several groups of cases: each group's class
// probabilities, as bars with their 95% intervals and as a table, and what
// the fit says about its raters, each case classified by its own group's
// model (agreement_tables.h).
#pragma once

#include <string>

#include "inference/group_directory.h"

namespace vornfit {

std::string group_plot_html(const GroupDirectory& d);

}  // namespace vornfit

// The plot page's figure of the panel design (panel_design.h): the
// expected accuracy of classifying a case against the number of raters who
// rate it, for the best raters, the average ones and the chosen list, with
// the 95% line.
#pragma once

#include <string>

#include "inference/fitted_directory.h"

namespace vornfit {

std::string panel_chart(const FittedDirectory& m);

// The page's words on the raters' agreement: Fleiss' kappa, observed and
// implied, and how many raters reach 95% accuracy.
std::string agreement_words(const FittedDirectory& m);

}  // namespace vornfit

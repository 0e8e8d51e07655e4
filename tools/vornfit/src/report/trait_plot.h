// plot of the latent trait's directory (trait_directory.h): one
// self-contained HTML page.
//   #trait    the trait's N(0, 1) density, and below it on the same axis
//             every rater's thresholds (with its bias), where its
//             impression of a case moves into the next category
//   tables    each rater's correlation with the trait, the pairs'
//             agreement observed and implied, and the panel design
//   #panel    the reliability of the EAP score against the raters per case
//             (panel_chart.h)
#pragma once

#include <string>

#include "inference/trait_directory.h"

namespace vornfit {

std::string trait_plot_html(const FittedTrait& m);

}  // namespace vornfit

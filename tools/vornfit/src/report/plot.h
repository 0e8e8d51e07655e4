// plot: one self-contained HTML page (no scripts, no external files) with
// SVG figures of a fitted model:
//   #locations    the class locations on the latent continuum, each a
//                 circle whose area is proportional to its class probability
//   #curves       the category probability curves of each rater, with its
//                 thresholds marked
//   #frequencies  observed against expected frequencies of the observed
//                 patterns, both on a log scale, with the line of equality
#pragma once

#include <string>

#include "inference/fitted_directory.h"

namespace vornfit {

std::string plot_html(const FittedDirectory& m);

// The page's lines of the fit's LL, G2, dimension, df, AIC and BIC, and
// its warnings: not converged, flagged.
std::string criteria_words(const FitAnalysis& f, bool converged);

}  // namespace vornfit

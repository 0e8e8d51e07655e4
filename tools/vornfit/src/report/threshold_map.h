// The threshold map of the plot page (#thresholds): every rater's thresholds
// (shifted by its bias) on the common continuum, one row per rater, with the
// class locations as dashed lines across, so that a rater whose thresholds
// lie to the right (strict: a case needs a higher location for the same
// rating) or to the left (lenient) of the others is seen at a glance.
#pragma once

#include <string>

#include "inference/fitted_directory.h"
#include "report/svg.h"

namespace vornfit {

// The title of every axis of the continuum.
inline constexpr const char* kContinuum = "latent continuum (canonical scale)";

// `x`: the scale of the continuum shared with the other figures.
std::string threshold_map(const FittedDirectory& m, const Scale& x);

}  // namespace vornfit

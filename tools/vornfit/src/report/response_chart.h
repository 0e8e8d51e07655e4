// The response-probability chart: for every class (canonical order), each
// rater's probabilities of the categories as one bar split by category, so
// that what a case of the class is rated by each rater shows at a glance.
#pragma once

#include <string>

#include "inference/fitted_directory.h"

namespace vornfit {

std::string response_chart(const FittedDirectory& m);

}  // namespace vornfit

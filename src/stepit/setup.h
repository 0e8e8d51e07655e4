// The search's preparation of the parameters before the first evaluation.
#pragma once

#include "state/run_state.h"

namespace vorn {

// For every free parameter (KFIX 0): replaces an initial step too small to
// move the value, derives a missing smallest step, marks invalid limits as no
// limits (+-1e65) and moves the value into its limits, all stored back. When
// every parameter is held fixed, frees them all first. Returns the number of
// free parameters (0 only when NPARM <= 0).
int prepare_parameters(RunState& st);

// The cosine that the angle between two consecutive cycles' moves must reach
// for a ridge extrapolation, for nfree free parameters (0 for one).
double cosine_threshold(int nfree);

}  // namespace vorn

// The limits within which the run keeps the search: class locations within
// -kLocationLimit to kLocationLimit on the latent scale, class weights
// (normalised by their sum) from 0 to kWeightLimit, measurement-error
// parameters from STEPFR (the step factor, 0.01 as a single-precision
// number) to kErrorLimit. The other blocks have none.
#pragma once

#include "state/run_state.h"

namespace vorn {

inline constexpr double kLocationLimit = 15;
inline constexpr double kWeightLimit = 1.0E8;
inline constexpr double kLeastError = STEPFR;
inline constexpr double kErrorLimit = 10;

}  // namespace vorn

// Random restarts: the prepared start moved at random, the same way for a
// given seed and start number on every machine and whatever the number of
// threads (a 64-bit Mersenne twister seeded from both, its bits turned into
// uniform numbers directly, without a library distribution).
//   class locations   + U(-1, 1), then sorted, within -14 to 14
//   class weights     * exp(U(-1, 1))
//   measurement error * 2^U(-1, 1), within 0.05 to 9
//   biases            + U(-0.5, 0.5)
//   thresholds        + U(-0.5, 0.5), then sorted within each set, so that
//                     the categories stay in order
// Parameters held fixed keep their values.
#pragma once

#include <cstdint>
#include <vector>

#include "run/engine.h"
#include "store/control_file.h"

namespace vornfit {

// Start values keep the class locations within this, a unit inside the
// search's limit, so that no start begins on it.
inline constexpr double kStartLocationLimit = vorn::kSearchBounds.location - 1;

// The start values of start number `start` (2, 3, ...; start 1 is the
// prepared start itself).
std::vector<double> perturbed_start(const ControlFile& prepared, uint64_t seed, int start);

}  // namespace vornfit

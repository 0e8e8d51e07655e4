// The likelihood-ratio chi-square without a library logarithm per cell.
//
// Each cell's term is GSQ - 2 F ln(E / F) with the logarithm of the 64-bit
// quotient from logl, whose x87 instruction is accurate to within one unit
// in its last place. Four cells at a time, ln E - ln F is computed in
// double-double arithmetic (error below 2^-70) and the term 2 F ln(E / F)
// enclosed in bounds that allow for the quotient's rounding, the instruction's
// error eight times over and every rounding of the bounds themselves. Going
// through the cells in order, GSQ is stepped with both bounds; when both
// give the same double that is the value the library logarithm gives (the
// step is monotone in the term), and otherwise the cell's step is taken
// with logl itself. The four-lane code needs AVX2 and FMA.
#pragma once

#include "model/objective_cache.h"
#include "run/run_state.h"

namespace vorn {

// ln x as hi + lo for every positive normal finite x of the lanes of
// cache.lanes-long arrays; NaN for any other x.
void log_lanes(const double* x, double* hi, double* lo, int n);

// Fills cache.log_freq_hi/lo from cache.freq.
void log_frequencies(ObjectiveCache& cache);

// GSQ over the computed cells from cache.expected (floored) and cache.freq.
double chi_square_lanes(ObjectiveCache& cache);

}  // namespace vorn

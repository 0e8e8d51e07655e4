// The likelihood-ratio chi-square without a library logarithm per cell.
//
// Each cell's step is GSQ - 2 F ln(E / F) with the logarithm of the 64-bit
// quotient from logl, whose x87 instruction is accurate to within one unit
// in its last place. Four cells at a time, ln E - ln F is computed in
// double-double arithmetic (error below 2^-70) and the term 2 F ln(E / F)
// enclosed in bounds that allow for the quotient's rounding, the
// instruction's error eight times over and every rounding of the bounds
// themselves. The sum then runs through the cells in order with one double
// subtraction of the term's leading part per cell, and each step is checked
// afterwards, four at a time: it stands when every term of the enclosure
// gives the same double (the step is monotone in the term). The first step
// that does not stand is taken the x87 way with both bounds or, when they
// disagree, with logl itself, and the sum goes on from there. The four-lane
// code needs AVX2 and FMA.
#pragma once

#include "state/objective_cache.h"
#include "state/run_state.h"

namespace vorn {

// ln x as hi + lo (not normalised) for every positive normal finite x of
// the n entries (a multiple of four); NaN for any other x.
void log_lanes(const double* x, double* hi, double* lo, int n);

// Fills cache.log_freq_hi/lo from cache.freq.
void log_frequencies(ObjectiveCache& cache);

// GSQ over the cells with observed cases from cache.expected (floored) and
// cache.freq; the terms of the blocks not marked changed are kept.
double chi_square_lanes(ObjectiveCache& cache);

}  // namespace vorn

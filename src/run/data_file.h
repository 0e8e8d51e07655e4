// The data file "DATA" (channel 1): the observed frequency of every cell, in
// one of two forms chosen by KDATA.
//   KDATA = 1      a count of patterns, then per pattern one free-format
//                  record: NITEM categories (1..NCAT) and a frequency
//   KDATA not 1    the full table: NCAT^NITEM frequencies in one free-format
//                  read, item 1 varying slowest and the last item fastest
#pragma once

#include <cstdint>

#include "state/run_state.h"

namespace vorn {

// base^exponent as the floating-point power the program truncates to an
// integer (the size of the full table and its runs of categories).
// REQUIRES: the result fits a 32-bit integer.
int32_t truncated_power(int32_t base, int32_t exponent);

// Reads st.io.data into NCELL, FREQ[1..NCELL], TOTFRQ and, for a pattern list,
// PATT. Refuses a pattern count below 0 or above MAXCELL, a category outside
// 1..NCAT, a negative frequency and a total of 0.
// REQUIRES: the design read and within the capacities (read_control_file).
void DATAIN(RunState& st);

}  // namespace vorn

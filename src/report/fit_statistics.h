// The statistics of section 2 of the report: how well the expected pattern
// frequencies of the last evaluation reproduce the observed ones.
#pragma once

#include <cstdint>

#include "state/run_state.h"

namespace vorn {

// The values that live only while the report is written (XSQ is kept in the
// run state).
struct FitStatistics {
  double lnl;      // log-likelihood without its combinatorial constant
  double aic;      // Akaike information criterion
  double schwarz;  // Schwarz (Bayesian) information criterion
  int32_t df;      // possible patterns - NEST - 1, in 32-bit arithmetic
};

// Computes the statistics from FREQ, EXPFRQ, TOTFRQ, NCELL, NCAT, NITEM and
// NEST as the last evaluation left them, and stores the Pearson chi-square,
// completed over the patterns that are not stored, in XSQ.
// REQUIRES: TOTFRQ > 0 (every EXPFRQ is at least 1e-10 by construction).
FitStatistics fit_statistics(RunState& st);

}  // namespace vorn

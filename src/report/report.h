// The report file "OUTPUT": banner, design, fit statistics, parameter
// estimates and, each under its print switch, the observed and expected
// frequencies, the conditional rating probabilities and the classification.
#pragma once

#include <cstdint>

#include "state/run_state.h"

namespace vorn {

// Writes the whole report to st.io.output from the quantities that the last
// evaluation of the objective left in the run state; nothing is evaluated
// again. flag tells how the search ended: 1 normally, 0 at the evaluation
// limit (any other value writes no convergence line). Stores XSQ, and leaves
// CPROB renormalised when the classification is written.
void REPORT(RunState& st, int32_t flag);

}  // namespace vorn

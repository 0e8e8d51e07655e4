// Preparation between reading the data and the search.
#pragma once

#include <cstdint>

#include "state/run_state.h"

namespace vorn {

// Completes PATT for the full table (KDATA not 1), sets NPARM and
// NEST = NPARM - NFIX, KTRACE = 0 and MATRIX = 105, and resets the search
// controls of parameters 1..NPARM: no limits (PARHI = PARLO = 0), a derived
// smallest step (STEPMN = 0), free (KFIX = 0), and the initial step
// STEPIN = PARM * STEPFR, which is 0 until start values are present.
// REQUIRES: NCAT^NITEM within MAXCELL for the full table, NPARM within MAXPARM.
void INIT(RunState& st, int32_t NFIX);

}  // namespace vorn

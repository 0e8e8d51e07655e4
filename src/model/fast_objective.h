// An evaluation of the objective up to GSQ (unpacking PARM, the rating
// probabilities, the expected frequencies and the chi-square), computed with
// the bits of evaluate_plain but from what the previous evaluation left
// (ObjectiveCache in the run state) and, where the processor has AVX2 and
// FMA, four cells at a time in double arithmetic.
#pragma once

#include "state/run_state.h"

namespace vorn {

// Unpacks PARM and brings PCOND, EXPFRQ (floored) and GSQ to the values
// evaluate_plain computes. What is recomputed is decided by comparing the
// unpacked quantities with those of the previous call, so any change of PARM
// (whatever LASTCH says) is seen; a change of the design or the data between
// calls is seen only through the design counts and TOTFRQ, so a state whose
// cells are replaced must reset st.model_cache.
// REQUIRES: as OBJFUN. Allocates only at the first call of a design.
void evaluate_fast(RunState& st);

// The same with the four-lane code switched off, as on a processor without
// AVX2 and FMA.
void evaluate_fast_portable(RunState& st);

}  // namespace vorn

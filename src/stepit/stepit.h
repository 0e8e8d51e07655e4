// The STEPIT direct search: minimises the objective held in FVAL over PARM
// without derivatives, then optionally estimates the error matrix, evaluates
// once more at the best point and returns.
#pragma once

#include "state/run_state.h"
#include "stepit/objective_ref.h"

namespace vorn {

// Reads NPARM, PARM, PARHI, PARLO, STEPIN, STEPMN, KFIX, KTRACE, MATRIX and
// MAXEV. On return PARM holds the best point and FVAL the value of the final
// evaluation there; STEPIN, STEPMN, PARHI, PARLO and KFIX hold the
// replacements made at the start; SMAT is the search's work area. Its lines
// go to st.io.console. Returns early, without finishing, when NEVAL exceeds
// MAXEV after a forward trial. Allocates nothing.
// REQUIRES: NPARM <= MAXPARM.
void STEPIT(RunState& st, Objective objective);

}  // namespace vorn

// The objective that the search minimises: the likelihood-ratio chi-square
// of the observed against the expected pattern frequencies of the latent
// class model at the parameter vector PARM.
#pragma once

#include "run/run_state.h"

namespace vorn {

// Thrown by OBJFUN once the evaluation limit MAXEV is reached, after its
// progress line and the console lines (/, " Convergence not reached"). The
// catcher saves the start values, writes the report of a search that did not
// converge and ends the run.
struct EvaluationLimitReached {};

// One evaluation at PARM. Unpacks PARM into the model quantities, computes
// PCOND, EXPFRQ (floored at 1e-10) and GSQ, stores FVAL = GSQ, adds 1 to
// NEVAL and writes the progress line (1X, I5, 5X, F16.8) on the console.
// Throws EvaluationLimitReached when NEVAL >= MAXEV afterwards.
// REQUIRES: the design, the data (NCELL, FREQ, PATT, TOTFRQ) and NPARM within
// the program's capacities. Allocates nothing.
void OBJFUN(RunState& st);

}  // namespace vorn

// The error matrix at the end of a search: second partial derivatives of the
// objective from finite differences around the best point, their inverse
// doubled, and the standard errors and correlations it gives. The results are
// console lines only.
#pragma once

#include "state/run_state.h"
#include "stepit/objective_ref.h"
#include "stepit/search_state.h"

namespace vorn {

// Entered with PARM at the best point, w.FLOW its value and w.CURSTP the
// final steps. The increments 10^(MATRIX-100)·|CURSTP| replace CURSTP; each
// of the 2·NPARM² probes adds 1 to w.NFCALL; SMAT ends as far as the step
// got (the full error matrix when it completed). PARM is left at the best
// point. REQUIRES: 50 <= MATRIX <= 150, 1 <= NPARM <= MAXPARM.
void error_matrix(RunState& st, SearchState& w, Objective objective);

}  // namespace vorn

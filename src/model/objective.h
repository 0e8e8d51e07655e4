// The objective that the search minimises: the likelihood-ratio chi-square
// of the observed against the expected pattern frequencies of the latent
// class model at the parameter vector PARM.
#pragma once

#include <cmath>

#include "state/run_state.h"

namespace vorn {

// Thrown by OBJFUN once the evaluation limit MAXEV is reached, after its
// progress line and the console lines (/, " Convergence not reached"). The
// catcher saves the start values, writes the report of a search that did not
// converge and ends the run.
struct EvaluationLimitReached {};

// Expected frequencies below this floor are raised to it, which keeps the
// logarithm of the chi-square defined for cells the model makes impossible
// (or, with thresholds out of order, negative).
inline constexpr double EXPMIN = 1e-10;

// GSQ after the term of a cell with observed frequency F != 0 and expected
// frequency E: GSQ - 2 F ln(E / F), rounded to double.
inline double chi_square_step(double GSQ, double F, double E) {
  return (double)((LD)GSQ - 2.0L * (LD)F * logl((LD)E / (LD)F));
}

// Floors every expected frequency and sums GSQ = 2 * sum F * ln(F / EXPFRQ)
// over the cells with observed cases, in cell order.
void likelihood_ratio(RunState& st);

// An evaluation at PARM without its count and progress line, the reference
// way: unpacks PARM into the model quantities and computes PCOND, EXPFRQ
// (floored) and GSQ afresh, every step in extended precision. OBJFUN computes the same bits
// faster (see fast_objective.h); this is what it is held to.
void evaluate_plain(RunState& st);

// One evaluation at PARM. Unpacks PARM into the model quantities, computes
// PCOND, EXPFRQ (floored at 1e-10) and GSQ, stores FVAL = GSQ, adds 1 to
// NEVAL and writes the progress line (1X, I5, 5X, F16.8) on the console.
// Throws EvaluationLimitReached when NEVAL >= MAXEV afterwards.
// The evaluation is evaluate_fast's, or evaluate_plain's when
// st.model_cache.plain is set; both give the same bits.
// REQUIRES: the design, the data (NCELL, FREQ, PATT, TOTFRQ) and NPARM within
// the program's capacities, and the data unchanged from call to call.
// Allocates only at the first call, when it lays out st.model_cache.
void OBJFUN(RunState& st);

}  // namespace vorn

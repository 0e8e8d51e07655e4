// Section 6 of the report: every stored rating pattern assigned to its modal
// latent class, with its posterior probability and latent trait score, and the
// summaries of how reliably the cases are classified.
#pragma once

#include <cstdint>

#include "state/run_state.h"

namespace vorn {

// The outcome for one stored cell.
struct CellClass {
  int32_t a;     // modal class; 0 when no posterior probability is above 0
  double pmax;   // posterior probability of class a (0 when a = 0)
  double score;  // posterior mean of the class locations
};

// The whole classification. All proportions are of TOTFRQ, not percentages.
struct Classification {
  CellClass cell[MAXCELL + 1];
  double PCC;                          // proportion correctly classified
  double A[MAXCLS + 1];                // A[c]: proportion assigned to class c
  double J[MAXCLS + 1][MAXCLS + 1];    // J[c][a]: in latent class c and assigned to a
};

// Stored cell i under CPROB as it stands: fills p[1..NCLASS] with the
// posterior class probabilities and returns the modal class with its
// probability and score. After a run, CPROB is as the report used it.
CellClass classify_cell(const RunState& st, int i, double p[]);

// Renormalises CPROB in place, then classifies every stored cell against the
// model probability EXPFRQ/TOTFRQ that the last evaluation stored.
// REQUIRES: TOTFRQ > 0.
Classification classify(RunState& st);

// Writes section 6 after its heading (which REPORT writes): one row per
// stored cell, the proportion correctly classified, the proportions assigned
// and the joint table of latent and assigned class.
void RECRUIT(RunState& st);

}  // namespace vorn

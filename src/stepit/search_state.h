// The working state of the STEPIT search: what it keeps about every parameter
// and about the ridge points it has passed, under the names the algorithm
// uses. Arrays are indexed from 1 like the run state; a value-initialised
// SearchState is all zero, which is how a search starts.
#pragma once

#include <cstdint>

#include "state/run_state.h"

namespace vorn {

// Capacity of the ridge history.
inline constexpr int MAXRIDGE = 15;
// A step counts only while kStepRange times its size exceeds the size of the
// value it is added to.
inline constexpr double kStepRange = 2000000.0;

struct SearchState {
  double FLOW;                  // lowest value found, the value at the base point
  double CURSTP[MAXPARM + 1];   // current step; its sign is the direction that last succeeded
  double MOVEU[MAXPARM + 1];    // latest exploration's move, in units of the step
  double MOVEUP[MAXPARM + 1];   // MOVEU of the previous cycle
  double MOVEA[MAXPARM + 1];    // latest move in parameter units; the extrapolation vector
  double saved_move[MAXPARM + 1];  // MOVEA kept while a reflection is tried
  double FTURN[MAXPARM + 1];    // FLOW at the end of each parameter's turn
  int32_t NOMOVE[MAXPARM + 1];  // 1: negligible step, flat on both sides, or held fixed
  double BASEPT[MAXPARM + 1];   // PARM before an extrapolation trial; the best point for the probes

  double RIDGEX[MAXPARM + 1][MAXRIDGE + 1];  // RIDGEX[j][k]: ridge point k, oldest first
  double RIDGEF[MAXRIDGE + 1];               // FLOW at each ridge point
  int32_t NRIDGE;  // stored ridge points; the unit direction of point k is column k of SMAT

  int32_t NFREE;   // free parameters
  int32_t NFAIL;   // consecutive explorations without a direct improvement
  int32_t NSWEEP;  // sweeps completed since the last restart
  int32_t NVISIT;  // free parameters visited in the current sweep
  int32_t NFCALL;  // evaluations the search requested (the final one excluded)
  double COSMIN;   // cosine threshold of the ridge trigger

  int32_t base_flag;     // 1: the latest evaluation was made at the base point
  double fprev;          // value one extrapolation step behind the base point
  int32_t extrap_count;  // improving doublings of the current extrapolation
  int32_t reflecting;    // 1: the extrapolation runs along an older ridge direction
  int32_t next_cand;     // first older ridge point still to be considered
  int32_t cands_left;    // older ridge points after the one taken
};

}  // namespace vorn

// The history of ridge points: where the search stood, and in which unit
// direction it had been moving, each time it began a ridge extrapolation.
// Point k is RIDGEX[.][k] with the value RIDGEF[k]; its direction is column k
// of SMAT. The history holds at most MAXRIDGE points, oldest first.
#pragma once

#include "state/run_state.h"
#include "stepit/search_state.h"

namespace vorn {

// Records PARM, FLOW and the direction MOVEU / sqrt(sumsq) as the newest
// point, dropping the oldest one when the history is full. Returns the number
// of the new point (NRIDGE).
int record_ridge_point(RunState& st, SearchState& w, double sumsq);

// Looks, from w.next_cand on, for an older point k <= m - 2 whose direction
// lies closer to that of the newest point m than the direction of point
// m - 1 does; sets w.cands_left for every point considered. Returns k, or 0
// when there is none (always 0 for m < 3).
int older_direction(const RunState& st, SearchState& w, int m);

}  // namespace vorn

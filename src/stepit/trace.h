// The console lines of the search, each written only at the trace levels
// (KTRACE) that enable it: below 0 nearly nothing, 0 the start, the counts
// and the final point, above 0 the whole search as well.
#pragma once

#include "state/run_state.h"
#include "stepit/search_state.h"

namespace vorn {

class Trace {
 public:
  Trace(RunState& st, const SearchState& w) : st_(st), w_(w) {}

  void start();                              // a blank line as the search begins
  void step_grown(int i);                    // i and CURSTP(i), just doubled
  void ridge_triggered(int i);               // FLOW and MOVEU(1..i) before an extrapolation
  void reflection(int distance);             // how many ridge points back the reflection goes
  void extrapolation_improved();             // FLOW and PARM after an improving doubling
  void extrapolation_undone(int doublings);  // FLOW, the improving doublings and PARM
  void parabola_improved(double factor);     // FLOW, doublings + r and PARM
  void sweep_ended();                        // FLOW and MOVEU; PARM after a restart's first sweep
  void reduction_begins(int i);              // FLOW, MOVEU(1..i) and PARM
  void steps_reduced();                      // CURSTP after the division
  void computations();                       // the count of evaluations, NFCALL
  void computations_at_every_level();        // the same below level 0 too
  void final_point();                        // PARM and FVAL of the final evaluation

 private:
  bool search_trace() const { return st_.KTRACE > 0; }
  bool summary() const { return st_.KTRACE >= 0; }
  void count_line();
  void moves_line(int last);
  void point_lines();

  RunState& st_;
  const SearchState& w_;
};

}  // namespace vorn

// The console lines of the search (trace points T1 to T15), each written only
// at the trace levels (KTRACE) that enable it: below 0 nearly nothing, 0 the
// start, the counts and the final point, above 0 the whole search as well.
#pragma once

#include "state/run_state.h"
#include "stepit/search_state.h"

namespace vorn {

class Trace {
 public:
  Trace(RunState& st, const SearchState& w) : st_(st), w_(w) {}

  void start();                              // T1
  void step_grown(int i);                    // T2: CURSTP(i) was doubled
  void ridge_triggered(int i);               // T3: FLOW, MOVEU(1..i)
  void reflection(int distance);             // T4: m - k
  void extrapolation_improved();             // T5: FLOW, PARM
  void extrapolation_undone(int doublings);  // T6
  void parabola_improved(double factor);     // T7: factor = doublings + r
  void sweep_ended();                        // T8, and T9 after the first sweep of a restart
  void reduction_begins(int i);              // T10 and T11
  void steps_reduced();                      // T12: CURSTP after the division
  void computations();                       // T13: NFCALL
  void computations_at_every_level();        // T13 below level 0 too
  void final_point();                        // T14 and T15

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

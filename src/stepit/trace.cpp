/*
 * Writes the search's progress to the console. It reads the live run and search state through
 * references, so a line shows the values at the moment of the call, and the caller must place each
 * call correctly before or after the update it reports. The KTRACE level is tested in the public
 * methods; the line-writing helpers at the end write unconditionally.
 */
#include "stepit/trace.h"

#include "records/layout.h"
#include "records/value.h"

namespace vorn {
namespace {

// FLOW, then moves in units of the step.
const Layout& moves_layout() {
  static const Layout k("(1X, F10.8, 5X, 10F9.2, /, 1X, 10F9.2)");
  return k;
}
// A parameter vector, ten values a line.
const Layout& point_layout() {
  static const Layout k("(10(1X, F10.5))");
  return k;
}
// Closes a group of lines with an empty one and a blank one.
const Layout& closing_layout() {
  static const Layout k("(/, 1X, \" \")");
  return k;
}
// One value a line.
const Layout& value_layout() {
  static const Layout k("(1X, F10.8)");
  return k;
}

}  // namespace

void Trace::start() {
  static const Layout kStart("(1X, \" \")");
  if (summary()) st_.io.console.write(kStart, {});
}

void Trace::step_grown(int i) {
  static const Layout kGrown("(1X, I3, F10.5)");
  if (search_trace()) st_.io.console.write(kGrown, {Value(i), Value(w_.CURSTP[i])});
}

// Stops at i because later parameters have not had their turn in this sweep and their MOVEU still
// holds the previous sweep's move.
void Trace::ridge_triggered(int i) {
  if (search_trace()) moves_line(i);
}

void Trace::reflection(int distance) {
  static const Layout kReflection("(/, 1X, I2)");
  if (search_trace()) st_.io.console.write(kReflection, {Value(distance)});
}

void Trace::extrapolation_improved() {
  static const Layout kImproved("(1X, F10.8, /, (10(1X, F10.5)))");
  if (!search_trace()) return;
  ValueList v;
  v.push(Value(w_.FLOW));
  for (int j = 1; j <= st_.NPARM; ++j) v.push(Value(st_.PARM[j]));
  st_.io.console.write(kImproved, v);
}

// The count is an integer written under the real-number layout; the writer
// shows it as the real number it equals.
void Trace::extrapolation_undone(int doublings) {
  if (!search_trace()) return;
  // PARM is already back at the base point here; a count of 0 means no doubling improved.
  st_.io.console.write(value_layout(), {Value(w_.FLOW), Value(static_cast<int32_t>(doublings))});
  point_lines();
  st_.io.console.write(closing_layout(), {});
}

void Trace::parabola_improved(double factor) {
  if (!search_trace()) return;
  // Two improving doublings and a vertex at r = 0.25 give 2.25.
  st_.io.console.write(value_layout(), {Value(w_.FLOW), Value(factor)});
  point_lines();
  st_.io.console.write(closing_layout(), {});
}

void Trace::sweep_ended() {
  static const Layout kBlank("(\" \")");
  if (!search_trace()) return;
  moves_line(st_.NPARM);
  // NSWEEP is incremented after this call, so 0 still denotes the first sweep since a restart.
  if (w_.NSWEEP == 0) {
    point_lines();
    st_.io.console.write(kBlank, {});
  }
}

// Runs before the steps are divided, and also when the search then converges, in which case
// steps_reduced() is not called.
void Trace::reduction_begins(int i) {
  if (!search_trace()) return;
  moves_line(i);
  point_lines();
  st_.io.console.write(closing_layout(), {});
}

void Trace::steps_reduced() {
  static const Layout kSteps("(10(1X, \"*\"), /, (10(1X, F10.5)))");
  static const Layout kGap("(/, /)");
  if (!search_trace()) return;
  ValueList v;
  for (int j = 1; j <= st_.NPARM; ++j) v.push(Value(w_.CURSTP[j]));
  st_.io.console.write(kSteps, v);
  st_.io.console.write(kGap, {});
}

void Trace::computations() {
  if (summary()) count_line();
}

// Skips the level test so that a run with no parameters still reports its count.
void Trace::computations_at_every_level() { count_line(); }

void Trace::final_point() {
  static const Layout kPoint("(/, 1X, /, (7(1X, D16.9)))");
  static const Layout kValue("(/, 1X, F10.8)");
  if (!summary()) return;
  ValueList v;
  for (int j = 1; j <= st_.NPARM; ++j) v.push(Value(st_.PARM[j]));
  st_.io.console.write(kPoint, v);
  // Takes FVAL rather than FLOW, since the closing evaluation has just set it.
  st_.io.console.write(kValue, {Value(st_.FVAL)});
}

void Trace::count_line() {
  static const Layout kCount("(/, 1X, I5, \" FUNCTION COMPUTATIONS \")");
  st_.io.console.write(kCount, {Value(w_.NFCALL)});
}

void Trace::moves_line(int last) {
  ValueList v;
  v.push(Value(w_.FLOW));
  for (int j = 1; j <= last; ++j) v.push(Value(w_.MOVEU[j]));
  st_.io.console.write(moves_layout(), v);
}

void Trace::point_lines() {
  ValueList v;
  for (int j = 1; j <= st_.NPARM; ++j) v.push(Value(st_.PARM[j]));
  st_.io.console.write(point_layout(), v);
}

}  // namespace vorn

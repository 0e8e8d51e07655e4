#include "stepit/stepit.h"

#include <algorithm>
#include <cmath>

#include "stepit/error_matrix.h"
#include "stepit/parabola.h"
#include "stepit/ridge_history.h"
#include "stepit/search_state.h"
#include "stepit/setup.h"
#include "stepit/trace.h"

namespace vorn {
namespace {

// |MOVEU| that doubles a parameter's step.
constexpr double kGrowth = 2.0;
// Sweeps after which the end of a sweep extrapolates without the cosine test.
constexpr int kForcedSweeps = 5;
// Divisor of every step at a step reduction.
constexpr int kReduction = 10;
// Columns of SMAT cleared at the start.
constexpr int kClearedColumns = 20;

class Search {
 public:
  Search(RunState& st, Objective objective) : st_(st), objective_(objective), trace_(st, w_) {}

  void run() {
    st_.LASTCH = 0;
    if (st_.NPARM <= 0) {
      trace_.computations_at_every_level();
      final_evaluation();
      return;
    }
    setup();
    for (;;) {
      const Phase next = sweep_from_restart();
      if (next == Phase::Stopped) return;
      if (next == Phase::Converged) break;
    }
    finish();
  }

 private:
  // How a run of sweeps ends.
  enum class Phase { Restart, Converged, Stopped };
  // How one parameter's exploration ends: its turn goes on, NFREE explorations
  // in a row have failed, or the evaluation limit was passed.
  enum class Turn { Continue, Exhausted, Stopped };

  void setup() {
    w_.NFREE = prepare_parameters(st_);
    w_.COSMIN = cosine_threshold(w_.NFREE);
    trace_.start();
    evaluate();
    w_.NFCALL = 1;
    w_.base_flag = 1;
    for (int i = 1; i <= st_.NPARM; ++i) {
      w_.CURSTP[i] = st_.STEPIN[i];
      w_.MOVEU[i] = 0;
      for (int k = 1; k <= kClearedColumns; ++k) st_.SMAT[i][k] = 0;
    }
    w_.FLOW = st_.FVAL;
    w_.NRIDGE = 0;
  }

  // Sweeps over the parameters until an extrapolation succeeds or the steps
  // are reduced (both restart), the search converges or must stop.
  Phase sweep_from_restart() {
    w_.NFAIL = 0;
    w_.NSWEEP = 0;
    for (;;) {
      w_.NVISIT = 0;
      for (int i = 1; i <= st_.NPARM; ++i) {
        w_.MOVEUP[i] = w_.MOVEU[i];
        w_.MOVEU[i] = 0;
        w_.MOVEA[i] = 0;
        if (st_.KFIX[i] != 0) {
          w_.NOMOVE[i] = 1;
          continue;
        }
        ++w_.NVISIT;
        switch (explore(i)) {
          case Turn::Stopped: return Phase::Stopped;
          case Turn::Exhausted: return reduce_steps(i) ? Phase::Converged : Phase::Restart;
          case Turn::Continue: break;
        }
        if (w_.NSWEEP >= 1 && follow_ridge(i)) return Phase::Restart;
        w_.FTURN[i] = w_.FLOW;
      }
      trace_.sweep_ended();
      ++w_.NSWEEP;
    }
  }

  // One trial step to either side of x0; an improvement is pursued by
  // doubling, two worse values are interpolated.
  Turn explore(int i) {
    const double x0 = st_.PARM[i];
    if (kStepRange * fabsl(w_.CURSTP[i]) - fabsl(x0) <= 0) {
      w_.NOMOVE[i] = 1;
      return give_up(i, x0);
    }
    int ties = 0;  // trials whose value equals FLOW
    bool forward_outside = false;
    double fplus = 0;
    st_.PARM[i] = (double)((LD)x0 + w_.CURSTP[i]);
    st_.LASTCH = w_.base_flag != 0 ? i : 0;
    w_.base_flag = 0;
    if (inside(i)) {
      evaluate();
      if (st_.NEVAL > st_.MAXEV) return Turn::Stopped;
      ++w_.NFCALL;
      st_.LASTCH = i;
      fplus = st_.FVAL;
      if (fplus < w_.FLOW) return improve_by_doubling(i);
      if (fplus == w_.FLOW) ++ties;
    } else {
      forward_outside = true;
    }
    st_.PARM[i] = (double)((LD)x0 - w_.CURSTP[i]);
    if (!inside(i)) return give_up(i, x0);
    evaluate();
    ++w_.NFCALL;
    st_.LASTCH = i;
    const double fminus = st_.FVAL;
    if (fminus < w_.FLOW) {
      w_.CURSTP[i] = -w_.CURSTP[i];
      return improve_by_doubling(i);
    }
    if (fminus == w_.FLOW) ++ties;
    if (forward_outside) return give_up(i, x0);
    if (ties == 2) {  // flat on both sides
      w_.NOMOVE[i] = 1;
      return give_up(i, x0);
    }
    return interpolate(i, x0, fplus, fminus);
  }

  // Both trials were evaluated and neither improved: try the vertex of the
  // parabola through them. Its improvement still counts as a failure.
  Turn interpolate(int i, double x0, double fplus, double fminus) {
    const double d2 = (double)((LD)fplus + fminus - 2 * (LD)w_.FLOW);
    if ((LD)d2 * ((LD)fminus - fplus) == 0) return give_up(i, x0);
    const double m = (double)(((LD)fminus - fplus) * ((LD)w_.CURSTP[i] * 0.5) / d2);
    w_.MOVEA[i] = m;
    w_.MOVEU[i] = (double)((LD)m / fabsl(w_.CURSTP[i]));
    w_.NOMOVE[i] = 0;
    st_.PARM[i] = (double)((LD)x0 + m);
    evaluate();
    ++w_.NFCALL;
    if (st_.FVAL < w_.FLOW) {
      w_.FLOW = st_.FVAL;
      w_.base_flag = 1;
      return count_failure();
    }
    w_.MOVEA[i] = 0;
    w_.MOVEU[i] = 0;
    return give_up(i, x0);
  }

  // The trial at PARM(i) = x0 + CURSTP(i) improved: double the step while that
  // improves, then close with a parabola.
  Turn improve_by_doubling(int i) {
    w_.NFAIL = 0;
    double t = w_.CURSTP[i];
    double fb;
    double x0;
    do {
      fb = w_.FLOW;
      w_.FLOW = st_.FVAL;
      w_.MOVEU[i] = (double)((LD)w_.MOVEU[i] + (LD)t / fabsl(w_.CURSTP[i]));
      w_.NOMOVE[i] = 0;
      w_.MOVEA[i] = (double)((LD)w_.MOVEA[i] + t);
      t = (double)(kExpansion * (LD)t);
      x0 = st_.PARM[i];
      st_.PARM[i] = (double)((LD)x0 + t);
      if (!inside(i)) {
        st_.PARM[i] = x0;
        return Turn::Continue;
      }
      evaluate();
      ++w_.NFCALL;
    } while (st_.FVAL < w_.FLOW);

    // Through x0 - t/2 (fb), x0 (FLOW) and x0 + t (FVAL).
    const double r = closing_vertex(fb, w_.FLOW, st_.FVAL);
    st_.PARM[i] = (double)((LD)x0 + (LD)r * t);
    evaluate();
    ++w_.NFCALL;
    if (st_.FVAL < w_.FLOW) {
      w_.FLOW = st_.FVAL;
      w_.MOVEA[i] = (double)((LD)w_.MOVEA[i] + (LD)r * t);
      w_.MOVEU[i] = (double)((LD)w_.MOVEU[i] + (LD)r * t / fabsl(w_.CURSTP[i]));
    } else {
      st_.PARM[i] = x0;
    }
    return Turn::Continue;
  }

  // The exploration failed: back to x0.
  Turn give_up(int i, double x0) {
    st_.PARM[i] = x0;
    return count_failure();
  }

  Turn count_failure() {
    ++w_.NFAIL;
    return w_.NFAIL >= w_.NFREE ? Turn::Exhausted : Turn::Continue;
  }

  // After an exploration in a later sweep: grow the step, and extrapolate
  // along the ridge when the moves of the last two cycles point alike.
  // Returns true when the extrapolation improved (the search restarts).
  bool follow_ridge(int i) {
    grow_step(i);
    double sumsq = 0;
    if (!ridge_triggered(sumsq)) return false;
    return extrapolate_ridge(i, sumsq);
  }

  void grow_step(int i) {
    if (fabsl(w_.MOVEU[i]) - kGrowth < 0) return;
    w_.CURSTP[i] = (double)(kExpansion * fabsl(w_.CURSTP[i]));
    w_.MOVEU[i] = (double)(0.5 * (LD)w_.MOVEU[i]);
    w_.MOVEUP[i] = (double)(0.5 * (LD)w_.MOVEUP[i]);
    for (int k = 1; k <= MAXRIDGE; ++k) st_.SMAT[i][k] = (double)(0.5 * (LD)st_.SMAT[i][k]);
    trace_.step_grown(i);
  }

  // sumsq receives the sum of squares of MOVEU.
  bool ridge_triggered(double& sumsq) {
    LD sa = 0;
    LD sb = 0;
    for (int j = 1; j <= st_.NPARM; ++j) {
      sa += (LD)w_.MOVEUP[j] * w_.MOVEUP[j];
      sb += (LD)w_.MOVEU[j] * w_.MOVEU[j];
    }
    const double A = (double)sa;
    const double B = (double)sb;
    if ((LD)A * B <= 0) return false;
    LD sc = 0;
    for (int j = 1; j <= st_.NPARM; ++j) sc += ((LD)w_.MOVEU[j] / sqrtl(B)) * ((LD)w_.MOVEUP[j] / sqrtl(A));
    const double cosine = (double)sc;
    sumsq = B;
    const bool sweep_complete = w_.NVISIT >= w_.NFREE;
    if (w_.NSWEEP == 1) return sweep_complete && cosine >= w_.COSMIN;
    if (sweep_complete && w_.NSWEEP >= kForcedSweeps) return true;
    return cosine >= w_.COSMIN;
  }

  // Extrapolates from the current point along the last cycle's moves, or
  // first along the directions back to older ridge points that lie closer to
  // the newest direction. Returns true when the extrapolation improved.
  bool extrapolate_ridge(int i, double sumsq) {
    trace_.ridge_triggered(i);
    w_.extrap_count = 0;
    w_.reflecting = 0;
    w_.cands_left = 0;
    w_.next_cand = 1;
    const int m = record_ridge_point(st_, w_, sumsq);
    int k = older_direction(st_, w_, m);
    for (;;) {
      if (k > 0) {
        reflect_from(k, m);
      } else {
        w_.fprev = w_.FTURN[i];
      }
      double_along_ridge();
      if (parabola_improved()) return ridge_improved();
      undo_extrapolation();
      if (w_.extrap_count > 0) return ridge_improved();
      if (w_.cands_left > 0) {
        w_.reflecting = 0;
        k = older_direction(st_, w_, m);
      } else if (w_.reflecting == 0) {
        w_.NRIDGE = std::max(0, w_.NRIDGE - 1);
        return false;
      } else {
        w_.reflecting = 0;
        k = 0;
      }
    }
  }

  // The move becomes half the way from ridge point k to the current point.
  void reflect_from(int k, int m) {
    w_.reflecting = 1;
    w_.next_cand = k + 1;
    trace_.reflection(m - k);
    for (int j = 1; j <= st_.NPARM; ++j) {
      w_.saved_move[j] = w_.MOVEA[j];
      w_.MOVEA[j] = (double)(((LD)st_.PARM[j] - w_.RIDGEX[j][k]) * 0.5);
    }
    w_.fprev = (double)(((LD)w_.RIDGEF[k] - w_.FLOW) * 0.5 + w_.FLOW);
  }

  // Steps of twice the move from the base point, for as long as they improve.
  void double_along_ridge() {
    for (;;) {
      for (int j = 1; j <= st_.NPARM; ++j) {
        w_.BASEPT[j] = st_.PARM[j];
        w_.MOVEA[j] = (double)(kExpansion * (LD)w_.MOVEA[j]);
      }
      for (int j = 1; j <= st_.NPARM; ++j) {
        if (st_.KFIX[j] == 0) st_.PARM[j] = clamped(j, (LD)st_.PARM[j] + w_.MOVEA[j]);
      }
      evaluate_off_base();
      if (!(st_.FVAL < w_.FLOW)) return;
      w_.fprev = w_.FLOW;
      w_.FLOW = st_.FVAL;
      ++w_.extrap_count;
      trace_.extrapolation_improved();
    }
  }

  // The parabola through BASEPT - MOVEA (fprev), BASEPT (FLOW) and BASEPT +
  // MOVEA (FVAL). Not tried while older directions remain after a reflection
  // that brought nothing, nor when the three values allow no vertex.
  bool parabola_improved() {
    if (w_.cands_left > 0 && w_.extrap_count == 0) return false;
    double r;
    if (!ridge_vertex(w_.fprev, w_.FLOW, st_.FVAL, r)) return false;
    for (int j = 1; j <= st_.NPARM; ++j) {
      if (st_.KFIX[j] == 0) st_.PARM[j] = clamped(j, (LD)w_.BASEPT[j] + (LD)r * w_.MOVEA[j]);
    }
    evaluate_off_base();
    if (!(st_.FVAL < w_.FLOW)) return false;
    w_.FLOW = st_.FVAL;
    w_.base_flag = 1;
    trace_.parabola_improved((double)((LD)w_.extrap_count + r));
    return true;
  }

  void undo_extrapolation() {
    if (w_.extrap_count == 0 && w_.reflecting != 0) {
      for (int j = 1; j <= st_.NPARM; ++j) w_.MOVEA[j] = w_.saved_move[j];
    } else {
      for (int j = 1; j <= st_.NPARM; ++j) w_.MOVEA[j] = (double)(0.5 * (LD)w_.MOVEA[j]);
    }
    for (int j = 1; j <= st_.NPARM; ++j) st_.PARM[j] = w_.BASEPT[j];
    trace_.extrapolation_undone(w_.extrap_count);
  }

  // A reflection that paid off makes the older ridge points useless.
  bool ridge_improved() {
    if (w_.reflecting != 0) w_.NRIDGE = 0;
    return true;
  }

  // Divides every step by 10. Returns true when no free, moving parameter had
  // a step above its smallest step before the division.
  bool reduce_steps(int i) {
    trace_.reduction_begins(i);
    w_.NRIDGE = 0;
    bool done = true;
    for (int j = 1; j <= st_.NPARM; ++j) {
      if (st_.KFIX[j] == 0 && w_.NOMOVE[j] <= 0 && fabsl(w_.CURSTP[j]) - fabsl(st_.STEPMN[j]) > 0) done = false;
      w_.CURSTP[j] = (double)((LD)w_.CURSTP[j] / kReduction);
    }
    if (!done) trace_.steps_reduced();
    return done;
  }

  void finish() {
    st_.FVAL = w_.FLOW;
    trace_.computations();
    // The error matrix needs every parameter free and |MATRIX - 100| <= 50.
    if (st_.MATRIX >= 50 && st_.MATRIX <= 150 && w_.NFREE == st_.NPARM) error_matrix(st_, w_, objective_);
    final_evaluation();
  }

  // Once more at the best point, so that the objective's side results
  // describe it; not counted in NFCALL.
  void final_evaluation() {
    st_.LASTCH = 0;
    evaluate();
    trace_.final_point();
  }

  void evaluate() { objective_(st_); }

  // An extrapolation trial, which changes several parameters at once.
  void evaluate_off_base() {
    w_.base_flag = 0;
    st_.LASTCH = 0;
    evaluate();
    ++w_.NFCALL;
  }

  bool inside(int i) const { return st_.PARLO[i] < st_.PARM[i] && st_.PARM[i] < st_.PARHI[i]; }

  double clamped(int j, LD v) const {
    if (!(v < st_.PARHI[j])) v = st_.PARHI[j];
    if (!(v > st_.PARLO[j])) v = st_.PARLO[j];
    return (double)v;
  }

  RunState& st_;
  Objective objective_;
  SearchState w_{};
  Trace trace_;
};

}  // namespace

void STEPIT(RunState& st, Objective objective) {
  Search search(st, objective);
  search.run();
}

}  // namespace vorn

/*
 * Estimates the curvature of the objective at the best point by finite differences, inverts it and
 * prints standard errors and correlations. The increments are set first because both probe passes
 * divide by them. The diagonal pass must precede the mixed one, since it fills BASEPT, from which
 * the mixed pass shifts and restores PARM. SMAT holds in turn the derivatives, their inverse and
 * the doubled inverse, so each printout has to come before the step that overwrites its data.
 */
#include "stepit/error_matrix.h"

#include <cmath>
#include <cstdlib>

#include "records/layout.h"
#include "records/value.h"
#include "stepit/inversion.h"
#include "stepit/trace.h"

namespace vorn {
namespace {

// Ten values a line, after an empty line.
const Layout& list_layout() {
  static const Layout k("(/, (10(1X, F10.5)))");
  return k;
}

// Reads values[1..n]; element 0 is the unused one, so a row of SMAT can be passed as it stands.
void write_list(RunState& st, const double* values, int n) {
  ValueList v;
  for (int j = 1; j <= n; ++j) v.push(Value(values[j]));
  st.io.console.write(list_layout(), v);
}

// 10 raised to an integer power by repeated multiplication.
LD power_of_ten(int exponent) {
  // Powers up to 10^27 are exact in the 64-bit significand, so down to exponent -27 the only
  // rounding is in the final division.
  LD p = 1;
  for (int k = 0; k < std::abs(exponent); ++k) p *= 10;
  return exponent < 0 ? 1 / p : p;
}

// CURSTP carries a direction in its sign, which the increments drop: with MATRIX = 105 a final
// step of -1e-7 becomes an increment of 0.01.
void set_increments(const RunState& st, SearchState& w) {
  const LD factor = power_of_ten(st.MATRIX - 100);
  for (int i = 1; i <= st.NPARM; ++i) w.CURSTP[i] = (double)fabsl(factor * w.CURSTP[i]);
}

constexpr int kSigns[2] = {1, -1};

// The 2·NPARM² evaluations around BASEPT that give the second derivatives D
// in SMAT; each one adds 1 to NFCALL.
class Probes {
 public:
  Probes(RunState& st, SearchState& w, Objective objective) : st_(st), w_(w), objective_(objective) {}

  // D(i, i) from the probes at BASEPT(i) +- h(i).
  void diagonal() {
    for (int i = 1; i <= st_.NPARM; ++i) {
      const double h = w_.CURSTP[i];
      w_.BASEPT[i] = st_.PARM[i];
      // From i = 2 on, the first probe differs from the evaluation before it in two parameters,
      // the one just restored and this one, so LASTCH is 0. The second differs in parameter i
      // alone and names it.
      st_.LASTCH = 0;
      shift(i, 1);
      const double f1 = probe();
      st_.LASTCH = i;
      shift(i, -1);
      const double f2 = probe();
      st_.LASTCH = i;
      // Copying BASEPT back restores the exact value, where undoing the shift by arithmetic could
      // leave a rounding difference.
      st_.PARM[i] = w_.BASEPT[i];
      // Central second difference with FLOW as the middle value, which saves an evaluation at the
      // base point. For 3x² at 0 with h = 0.1, (0.03 + 0.03 - 0) / 0.01 = 6.
      st_.SMAT[i][i] = (double)(((LD)f1 + f2 - 2 * (LD)w_.FLOW) / ((LD)h * h));
    }
  }

  // D(i, j) = D(j, i) from the four probes at BASEPT(i) +- h(i), BASEPT(j) +- h(j).
  void mixed() {
    for (int i = 2; i <= st_.NPARM; ++i) {
      for (int j = 1; j < i; ++j) {
        double f[2][2];  // f[si][sj], + before -
        for (int si = 0; si < 2; ++si) {
          shift(i, kSigns[si]);
          st_.LASTCH = 0;
          for (int sj = 0; sj < 2; ++sj) {
            shift(j, kSigns[sj]);
            f[si][sj] = probe();
            st_.LASTCH = j;
            st_.PARM[j] = w_.BASEPT[j];
          }
          st_.PARM[i] = w_.BASEPT[i];
        }
        const LD hh = fabsl((LD)w_.CURSTP[i] * w_.CURSTP[j]);
        // For the objective xy at (0, 0) with increments 1 and 2 the probes give 2, -2, -2, 2, so
        // 8 * 0.25 / 2 = 1.
        st_.SMAT[i][j] = (double)((((LD)f[0][0] - f[0][1] - f[1][0] + f[1][1]) * 0.25) / hh);
        st_.SMAT[j][i] = st_.SMAT[i][j];
      }
    }
  }

 private:
  // PARM(i) = BASEPT(i) + sign·h(i).
  void shift(int i, int sign) { st_.PARM[i] = (double)((LD)w_.BASEPT[i] + sign * (LD)w_.CURSTP[i]); }

  double probe() {
    objective_(st_);
    ++w_.NFCALL;
    return st_.FVAL;
  }

  RunState& st_;
  SearchState& w_;
  Objective objective_;
};

void show_derivatives(RunState& st, const SearchState& w) {
  static const Layout kIncrements("(\"SIZES OF INCREMENTS TO BE USED BELOW....\")");
  static const Layout kDerivatives("(/, \" MATRIX OF THE SECOND PARTIAL DERIVATIVES....\", /)");
  st.io.console.write(kIncrements, {});
  write_list(st, w.CURSTP, st.NPARM);
  st.io.console.write(kDerivatives, {});
  for (int i = 1; i <= st.NPARM; ++i) write_list(st, st.SMAT[i], i);
}

void warn_of_zeroes(RunState& st) {
  static const Layout kZeroes(
      "(/, /, /, /, \" THE ABOVE MATRIX CONTAINS ONE OR MORE ZEROES.  A LARGER VALUE OF 'MATRIX' SHOULD BE "
      "TRIED, TO SEE IF THEY ARE LEGITIMATE. \")");
  for (int i = 1; i <= st.NPARM; ++i) {
    for (int j = 1; j <= i; ++j) {
      // A zero may be legitimate, so the first one found prints a single warning and the inversion
      // still goes ahead.
      if (st.SMAT[i][j] == 0) {
        st.io.console.write(kZeroes, {});
        return;
      }
    }
  }
}

// E = 2·D⁻¹ over both triangles, and the standard errors, which carry the sign
// of a negative diagonal element.
void errors_from_inverse(RunState& st, double* se) {
  static const Layout kNegative(
      "(/, /, /, \" NEGATIVE OR ZERO MEAN SQUARE ERROR ENCOUNTERED...\", 3X, F10.8, /, "
      "\" 'MATRIX' SHOULD PROBABLY BE DECREASED.\", /, /, /)");
  for (int i = 1; i <= st.NPARM; ++i) {
    for (int j = 1; j <= i; ++j) {
      // The inversion leaves its result in the lower triangle only, so the upper one is refilled
      // here. A derivative of 8 standing alone gives the inverse 0.125, the error 0.25 and the
      // standard error 0.5.
      st.SMAT[i][j] = (double)(2 * (LD)st.SMAT[i][j]);
      st.SMAT[j][i] = st.SMAT[i][j];
    }
    const double e = st.SMAT[i][i];
    if (e <= 0) st.io.console.write(kNegative, {Value(e)});
    se[i] = (double)sqrtl(fabsl(e));
    if (e < 0) se[i] = -se[i];
  }
}

// A correlation with a zero standard error is undefined; it is shown as 0.
void show_errors_and_correlations(RunState& st, const double* se) {
  static const Layout kErrors("(/, /, /, /, /, \" STANDARD ERRORS....\")");
  static const Layout kCorrelations("(/, /, /, /, /, \" LOWER TRIANGLE OF THE CORRELATION MATRIX....\", /)");
  st.io.console.write(kErrors, {});
  write_list(st, se, st.NPARM);
  st.io.console.write(kCorrelations, {});
  double r[MAXPARM + 1];
  for (int i = 2; i <= st.NPARM; ++i) {
    for (int j = 1; j < i; ++j) {
      // The absolute value keeps the sign of the covariance when a standard error is negative:
      // 0.03 with errors 0.2 and -0.3 gives 0.5.
      r[j] = se[i] == 0 || se[j] == 0 ? 0 : (double)((LD)st.SMAT[i][j] / fabsl((LD)se[i] * se[j]));
    }
    write_list(st, r, i - 1);
  }
}

}  // namespace

void error_matrix(RunState& st, SearchState& w, Objective objective) {
  static const Layout kOverflow("(/, /, /, \"DETERMINANT COMPUTATION WILL CAUSE OVERFLOW.\")");
  static const Layout kSingular(
      "(/, /, /, /, \" ERROR MATRIX IS SINGULAR.  'MATRIX' SHOULD PROBABLY BE INCREASED. \", /, /, /, /, /)");
  static const Layout kNegativeDefinite(
      "(/, /, /, /, 1X, \"ERROR MATRIX IS NEGATIVE DEFINITE.  MATRIX SHOULD   PROBABLY BE DECREASED.\")");
  static const Layout kDeterminant("(/, 1X, F10.5, 10X, F10.5)");
  // A negative KTRACE drops the tables, while the warnings and failure messages are still printed.
  const bool printout = st.KTRACE >= 0;
  Trace trace(st, w);

  set_increments(st, w);
  Probes probes(st, w, objective);
  probes.diagonal();
  probes.mixed();
  if (printout) show_derivatives(st, w);
  warn_of_zeroes(st);

  const Inversion inv = invert_lower(st.SMAT, st.NPARM);
  // Tested before DET, which at this point covers only the pivots already taken.
  if (inv.out_of_range) {
    st.io.console.write(kOverflow, {});
    return;
  }
  if (inv.DET == 0) {
    st.io.console.write(kSingular, {});
    trace.computations_at_every_level();
    return;
  }
  // Only the last pivot can make DET negative here, because a negative product before it ends the
  // inversion as out of range. The errors are still computed.
  if (inv.DET < 0) st.io.console.write(kNegativeDefinite, {});
  if (printout) st.io.console.write(kDeterminant, {Value(inv.DET), Value(inv.DETLOG)});

  double se[MAXPARM + 1];
  errors_from_inverse(st, se);
  if (!printout) return;
  show_errors_and_correlations(st, se);
  trace.computations();
}

}  // namespace vorn

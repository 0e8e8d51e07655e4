// In-place inversion of a symmetric matrix held in its lower triangle, by
// Gauss-Jordan exchange steps that always pivot on the largest remaining
// diagonal element (the lowest index among equal ones).
#pragma once

#include "state/run_state.h"

namespace vorn {

using Matrix = double[MAXPARM + 1][MAXPARM + 1];

struct Inversion {
  // The running determinant left 1e-48..1e48 (or turned negative) before a
  // pivot step could be taken; D is then partly exchanged.
  bool out_of_range;
  double DET;     // 0 when no non-zero pivot remained (a singular matrix)
  double DETLOG;  // running sum of the pivots' decimal logarithms
};

// Inverts D(1..n, 1..n), of which only the lower triangle (D[k][j], k >= j)
// is read and written. On a complete inversion with DET != 0 the lower
// triangle holds the inverse.
Inversion invert_lower(Matrix& D, int n);

}  // namespace vorn

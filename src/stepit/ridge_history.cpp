/*
 * Keeps a sliding window of ridge points and searches it for an earlier direction resembling the
 * newest. The directions occupy SMAT, so they last only until SMAT is put to another use.
 */
#include "stepit/ridge_history.h"

#include <cmath>

namespace vorn {
namespace {

void drop_oldest(RunState& st, SearchState& w) {
  // Ascending k reads each column before overwriting it.
  for (int k = 2; k <= MAXRIDGE; ++k) {
    w.RIDGEF[k - 1] = w.RIDGEF[k];
    for (int j = 1; j <= st.NPARM; ++j) {
      w.RIDGEX[j][k - 1] = w.RIDGEX[j][k];
      st.SMAT[j][k - 1] = st.SMAT[j][k];
    }
  }
}

// Cosine between the directions of ridge points m and k.
double direction_cosine(const RunState& st, int m, int k) {
  LD sum = 0;
  for (int j = 1; j <= st.NPARM; ++j) sum += (LD)st.SMAT[j][m] * st.SMAT[j][k];
  return (double)sum;
}

}  // namespace

int record_ridge_point(RunState& st, SearchState& w, double sumsq) {
  if (++w.NRIDGE > MAXRIDGE) {
    w.NRIDGE = MAXRIDGE;
    drop_oldest(st, w);
  }
  const int m = w.NRIDGE;
  const LD norm = sqrtl(sumsq);
  for (int j = 1; j <= st.NPARM; ++j) {
    w.RIDGEX[j][m] = st.PARM[j];
    // Moves (3, 4) with sumsq 25 give (0.6, 0.8); this unit length lets a plain dot product serve
    // as the cosine.
    st.SMAT[j][m] = (double)((LD)w.MOVEU[j] / norm);
  }
  w.RIDGEF[m] = w.FLOW;
  return m;
}

int older_direction(const RunState& st, SearchState& w, int m) {
  if (m < 3) return 0;
  const double c1 = direction_cosine(st, m, m - 1);
  for (int k = w.next_cand; k <= m - 2; ++k) {
    // With m = 6, a match at k = 2 leaves 2.
    w.cands_left = m - 2 - k;
    if (direction_cosine(st, m, k) > c1) return k;
  }
  return 0;
}

}  // namespace vorn

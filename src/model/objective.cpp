#include "model/objective.h"

#include "model/fast_objective.h"
#include "model/item_ogive.h"
#include "model/parameters.h"
#include "records/layout.h"

namespace vorn {
namespace {

// PCOND[i][c][1..NCAT]: the ogive cut at the thresholds of the item's set;
// the last category takes what the others leave.
void rating_probabilities(RunState& st, int i, int c) {
  const ItemOgive G = item_ogive(st, i, c);
  const double* tau = item_thresholds(st, i);
  double* P = st.PCOND[i][c];
  P[1] = (double)G.at(tau[2]);
  double S = P[1];
  for (int j = 2; j <= st.NCAT - 1; ++j) {
    P[j] = (double)(G.at(tau[j + 1]) - G.at(tau[j]));
    S = (double)((LD)S + (LD)P[j]);
  }
  P[st.NCAT] = (double)(1.0L - (LD)S);
}

// EXPFRQ[p] = TOTFRQ * sum over classes of CPROB times the product of the
// item probabilities of the cell's pattern. Unobserved cells of a pattern
// list keep their previous value. The classes advance through the items
// together, so that their independent chains of rounded products overlap;
// each class's product is still taken in item order.
void expected_frequencies(RunState& st) {
  for (int p = 1; p <= st.NCELL; ++p) {
    if (st.KDATA == 1 && st.FREQ[p] == 0) continue;
    const int32_t* pattern = st.PATT[p];
    double Q[MAXCLS + 1];
    for (int c = 1; c <= st.NCLASS; ++c) Q[c] = st.CPROB[c];
    for (int i = 1; i <= st.NITEM; ++i) {
      const int32_t j = pattern[i];
      for (int c = 1; c <= st.NCLASS; ++c) Q[c] = (double)((LD)Q[c] * (LD)st.PCOND[i][c][j]);
    }
    double S = 0;
    for (int c = 1; c <= st.NCLASS; ++c) S = (double)((LD)S + (LD)Q[c]);
    st.EXPFRQ[p] = (double)((LD)S * (LD)st.TOTFRQ);
  }
}

}  // namespace

void likelihood_ratio(RunState& st) {
  st.GSQ = 0;
  for (int p = 1; p <= st.NCELL; ++p) {
    if (st.EXPFRQ[p] < EXPMIN) st.EXPFRQ[p] = EXPMIN;
    if (st.FREQ[p] != 0) st.GSQ = chi_square_step(st.GSQ, st.FREQ[p], st.EXPFRQ[p]);
  }
}

void evaluate_plain(RunState& st) {
  unpack_parameters(st);
  for (int i = 1; i <= st.NITEM; ++i)
    for (int c = 1; c <= st.NCLASS; ++c) rating_probabilities(st, i, c);
  expected_frequencies(st);
  likelihood_ratio(st);
}

void OBJFUN(RunState& st) {
  static const Layout kProgress("(1X, I5, 5X, F16.8)");
  static const Layout kNotReached("(/, \" Convergence not reached\")");

  if (st.model_cache.plain)
    evaluate_plain(st);
  else
    evaluate_fast(st);

  st.FVAL = st.GSQ;
  st.NEVAL += 1;
  st.io.console.write(kProgress, {Value(st.NEVAL), Value(st.FVAL)});
  if (st.NEVAL >= st.MAXEV) {
    st.io.console.write(kNotReached, {});
    throw EvaluationLimitReached{};
  }
}

}  // namespace vorn

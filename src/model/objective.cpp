#include "model/objective.h"

#include <cmath>

#include "model/ogive.h"
#include "model/parameters.h"
#include "records/layout.h"

namespace vorn {
namespace {

// Expected frequencies below this floor are raised to it, which keeps the
// logarithm of the chi-square defined for cells the model makes impossible
// (or, with thresholds out of order, negative).
constexpr double EXPMIN = 1e-10;

// The cumulative rating probability of one item in one class as a function of
// a threshold: the item's bias and measurement error and the class location
// are fixed, KOGIVE chooses the ogive.
struct ItemOgive {
  bool logistic;
  double location;
  double bias;
  double alpha;
  double sigma;  // 1 / alpha, the error scale of the normal ogive

  LD at(double tau) const {
    if (logistic) return logistic_ogive(tau, bias, location, alpha);
    const double z = (double)((((LD)tau + (LD)bias) - (LD)location) / (LD)sigma);
    return (LD)PHI1(z);
  }
};

ItemOgive item_ogive(const RunState& st, int i, int c) {
  const double alpha = st.ALPHA[st.KEQERR != 0 ? 1 : i];
  const double bias = st.KTHRES == 1 ? st.BIAS[i] : 0.0;
  return {st.KOGIVE != 0, st.CLOC[c], bias, alpha, (double)(1.0L / (LD)alpha)};
}

// PCOND[i][c][1..NCAT]: the ogive cut at the thresholds of the item's set;
// the last category takes what the others leave.
void rating_probabilities(RunState& st, int i, int c) {
  const ItemOgive G = item_ogive(st, i, c);
  const double* tau = st.THRESH[st.KTHRES == 0 ? i : 1];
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

// Floors every expected frequency and sums GSQ = 2 * sum F * ln(F / EXPFRQ)
// over the cells with observed cases.
void likelihood_ratio(RunState& st) {
  st.GSQ = 0;
  for (int p = 1; p <= st.NCELL; ++p) {
    if (st.EXPFRQ[p] < EXPMIN) st.EXPFRQ[p] = EXPMIN;
    const double F = st.FREQ[p];
    if (F != 0) st.GSQ = (double)((LD)st.GSQ - 2.0L * (LD)F * logl((LD)st.EXPFRQ[p] / (LD)F));
  }
}

}  // namespace

void OBJFUN(RunState& st) {
  static const Layout kProgress("(1X, I5, 5X, F16.8)");
  static const Layout kNotReached("(/, \" Convergence not reached\")");

  unpack_parameters(st);
  for (int i = 1; i <= st.NITEM; ++i)
    for (int c = 1; c <= st.NCLASS; ++c) rating_probabilities(st, i, c);
  expected_frequencies(st);
  likelihood_ratio(st);

  st.FVAL = st.GSQ;
  st.NEVAL += 1;
  st.io.console.write(kProgress, {Value(st.NEVAL), Value(st.FVAL)});
  if (st.NEVAL >= st.MAXEV) {
    st.io.console.write(kNotReached, {});
    throw EvaluationLimitReached{};
  }
}

}  // namespace vorn

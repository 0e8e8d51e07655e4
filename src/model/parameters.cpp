/*
 * Lays the flat vector PARM out into the model arrays, and counts and rescales its blocks. The
 * block counts must be derived first, since the vector's length and the unpacking both depend on
 * them. Each sum or quotient is formed in extended precision and rounded to double when stored.
 */
#include "model/parameters.h"

namespace vorn {

void derive_block_counts(RunState& st) {
  st.NALPHA = st.KEQERR == 1 ? 1 : st.NITEM;
  st.NTSET = st.KTHRES > 0 ? 1 : st.NITEM;
}

int32_t parameter_count(const RunState& st) {
  int32_t n = 2 * st.NCLASS + (st.NCAT - 1) * st.NTSET + st.NALPHA;
  if (st.KTHRES == 1) n += st.NITEM - 1;
  return n;
}

double class_weight_sum(const RunState& st) {
  double S = 0;
  for (int c = 1; c <= st.NCLASS; ++c) S = (double)((LD)S + (LD)st.PARM[st.NCLASS + c]);
  return S;
}

void normalise_class_weights(RunState& st, double S) {
  for (int c = 1; c <= st.NCLASS; ++c) {
    double& w = st.PARM[st.NCLASS + c];
    w = (double)((LD)w / (LD)S);
  }
}

void unpack_parameters(RunState& st) {
  int K = 0;
  for (int c = 1; c <= st.NCLASS; ++c) st.CLOC[c] = st.PARM[++K];

  // PARM keeps the undivided weights: 1 and 3 there give CPROB 0.25 and 0.75.
  const double S = class_weight_sum(st);
  for (int c = 1; c <= st.NCLASS; ++c) st.CPROB[c] = (double)((LD)st.PARM[++K] / (LD)S);

  for (int a = 1; a <= st.NALPHA; ++a) st.ALPHA[a] = st.PARM[++K];

  if (st.KTHRES == 1) {
    double B = 0;
    for (int i = 1; i < st.NITEM; ++i) {
      st.BIAS[i] = st.PARM[++K];
      B = (double)((LD)B + (LD)st.BIAS[i]);
    }
    // Subtracting from zero, not negating, gives +0 when B is 0.
    st.BIAS[st.NITEM] = (double)(0.0L - (LD)B);
  }

  for (int t = 1; t <= st.NTSET; ++t)
    for (int j = 2; j <= st.NCAT; ++j) st.THRESH[t][j] = st.PARM[++K];
}

}  // namespace vorn

#include "run/init.h"

#include "model/parameters.h"
#include "run/data_file.h"

namespace vorn {
namespace {

// Column j of the full table: B runs of the categories 1..NCAT, each category
// repeated R times, so that item 1 varies slowest and the last item fastest.
void fill_full_table(RunState& st) {
  for (int j = 1; j <= st.NITEM; ++j) {
    int k = 0;
    const int32_t R = truncated_power(st.NCAT, st.NITEM - j);
    const int32_t B = truncated_power(st.NCAT, j - 1);
    for (int32_t run = 1; run <= B; ++run)
      for (int c = 1; c <= st.NCAT; ++c)
        for (int32_t r = 1; r <= R; ++r) st.PATT[++k][j] = c;
  }
}

}  // namespace

void INIT(RunState& st, int32_t NFIX) {
  if (st.KDATA != 1) fill_full_table(st);
  st.NPARM = parameter_count(st);
  st.NEST = st.NPARM - NFIX;
  st.KTRACE = 0;
  st.MATRIX = 105;
  for (int K = 1; K <= st.NPARM; ++K) {
    st.PARHI[K] = 0;
    st.PARLO[K] = 0;
    st.STEPMN[K] = 0;
    st.STEPIN[K] = (double)((LD)st.PARM[K] * (LD)STEPFR);
    st.KFIX[K] = 0;
  }
}

}  // namespace vorn

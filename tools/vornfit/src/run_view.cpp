/*
 * Copies a fit from vectors that count from 0 into the run state's fixed tables, which count from
 * 1. fill_run_view compares the sizes with the tables' capacities before its first write, because
 * the copying loops after it have no bounds checks of their own.
 */
#include "run_view.h"

#include <algorithm>
#include <cstring>

#include "likelihood.h"
#include "tool_error.h"

namespace vornfit {
namespace {

// The title lies in cells of four characters, padded with blanks and without a terminator:
// "Survey" gives "Surv", then "ey" and two blanks, then blank cells. What passes the last cell is
// dropped.
void fill_title(vorn::RunState& st, const std::string& title) {
  for (int k = 1; k <= vorn::TITLECELLS; ++k) {
    std::memset(st.TITLE[k].c, ' ', sizeof st.TITLE[k].c);
    const size_t from = static_cast<size_t>(k - 1) * 4;
    // The test also guards the subtraction, which is unsigned and would wrap round once from
    // passed the title's end.
    if (from < title.size()) std::memcpy(st.TITLE[k].c, title.data() + from, std::min<size_t>(4, title.size() - from));
  }
}

void fill_quantities(vorn::RunState& st, const RatingModel& m, const std::vector<double>& parm) {
  const ModelPoint x = unpack(m, parm);
  for (int c = 1; c <= m.NCLASS; ++c) {
    st.CLOC[c] = x.location[static_cast<size_t>(c - 1)];
    st.CPROB[c] = x.prob[static_cast<size_t>(c - 1)];
  }
  for (int a = 1; a <= m.NALPHA; ++a) st.ALPHA[a] = x.alpha[static_cast<size_t>(a - 1)];
  for (int i = 1; i <= m.NITEM; ++i) st.BIAS[i] = x.bias[static_cast<size_t>(i - 1)];
  // Unlike the other vectors, a threshold row is indexed by the category itself, so j is not
  // shifted, and it starts at 2.
  for (int t = 1; t <= m.NTSET; ++t)
    for (int j = 2; j <= m.NCAT; ++j) st.THRESH[t][j] = x.thresh[static_cast<size_t>(t - 1)][static_cast<size_t>(j)];
  for (size_t K = 0; K < parm.size(); ++K) st.PARM[K + 1] = parm[K];
}

}  // namespace

void fill_run_view(vorn::RunState& st, const ControlFile& c, const RatingModel& m, const std::vector<double>& parm,
                   int evaluations) {
  if (m.NITEM > vorn::MAXITEM || m.NCLASS > vorn::MAXCLS || m.NCAT > vorn::MAXCAT ||
      m.patterns.size() > static_cast<size_t>(vorn::MAXCELL) || m.NPARM > vorn::MAXPARM)
    throw ToolError("the design is beyond what export and plot can show (30 raters, 9 classes and categories, 1000 patterns)");
  fill_title(st, c.title);
  st.NCLASS = m.NCLASS, st.NCAT = m.NCAT, st.NITEM = m.NITEM;
  st.KEQERR = m.KEQERR, st.KTHRES = m.KTHRES, st.KOGIVE = m.KOGIVE, st.KDATA = 1;
  st.NALPHA = m.NALPHA, st.NTSET = m.NTSET, st.NPARM = m.NPARM;
  // NPARM counts all the parameters, NEST just the free ones.
  st.NEST = static_cast<int32_t>(m.free_parameters().size());
  st.NEVAL = evaluations;
  st.MAXEV = c.MAXEV;
  st.NCELL = static_cast<int32_t>(m.patterns.size());
  st.TOTFRQ = m.N;
  const RatingProbabilities r(m, parm, false);
  const std::vector<double> group = m.missingness_totals();
  for (size_t p = 0; p < m.patterns.size(); ++p) {
    const int cell = static_cast<int>(p) + 1;
    for (int i = 1; i <= m.NITEM; ++i) st.PATT[cell][i] = m.patterns[p][static_cast<size_t>(i - 1)];
    st.FREQ[cell] = m.freq[p];
    // The probability is scaled by the pattern's own entry in the missingness totals, not by all N
    // cases: 0.2 with a total of 50 expects 10.
    st.EXPFRQ[cell] = r.pattern_probability(m.patterns[p].data()) * group[p];
  }
  fill_quantities(st, m, parm);
  const Likelihood L = likelihood(m, parm);
  st.GSQ = L.G2;
  st.XSQ = L.X2;
}

}  // namespace vornfit

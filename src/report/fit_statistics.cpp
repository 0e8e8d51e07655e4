#include "report/fit_statistics.h"

#include <cmath>

namespace vorn {
namespace {

// NCAT^NITEM by repeated squaring, in unsigned 32-bit arithmetic: exact for
// every design the input accepts (at most 2147483647 patterns), and free of
// overflow faults for any other, where it wraps as 32-bit integers do.
uint32_t pattern_count(int32_t ncat, int32_t nitem) {
  uint32_t count = 1;
  uint32_t base = static_cast<uint32_t>(ncat);
  for (uint32_t e = static_cast<uint32_t>(nitem); e > 0; e >>= 1) {
    if (e & 1u) count *= base;
    base *= base;
  }
  return count;
}

}  // namespace

FitStatistics fit_statistics(RunState& st) {
  // Three running sums over the stored cells, each rounded to double when stored.
  double L = 0;
  double XSQ = 0;
  double S = 0;
  for (int i = 1; i <= st.NCELL; ++i) {
    const LD F = st.FREQ[i];
    const LD E = st.EXPFRQ[i];
    L = static_cast<double>(static_cast<LD>(L) + logl(E / static_cast<LD>(st.TOTFRQ)) * F);
    const LD d = F - E;
    XSQ = static_cast<double>(static_cast<LD>(XSQ) + d * d / E);
    S = static_cast<double>(static_cast<LD>(S) + E);
  }
  // Patterns that are not stored are observed 0 times: each adds its own
  // expected frequency, and together they expect TOTFRQ - S cases.
  st.XSQ = static_cast<double>((static_cast<LD>(XSQ) + static_cast<LD>(st.TOTFRQ)) - static_cast<LD>(S));

  FitStatistics fs;
  fs.lnl = L;
  fs.aic = static_cast<double>(static_cast<LD>(st.NEST + st.NEST) + static_cast<LD>(L) * -2.0L);
  fs.schwarz = static_cast<double>(static_cast<LD>(st.NEST) * logl(static_cast<LD>(st.TOTFRQ)) +
                                   static_cast<LD>(L) * -2.0L);
  // Degrees of freedom over all possible patterns, whatever the data form.
  fs.df = static_cast<int32_t>(pattern_count(st.NCAT, st.NITEM) - static_cast<uint32_t>(st.NEST) - 1u);
  return fs;
}

}  // namespace vorn

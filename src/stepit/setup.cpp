/*
 * Readies the parameters in place, then derives the ridge test's cosine threshold from the
 * resulting free count, so preparation must run first.
 */
#include "stepit/setup.h"

#include <cmath>

#include "stepit/search_state.h"

namespace vorn {
namespace {

constexpr double kNoLimit = 1e65;
// The ridge trigger's cosine threshold: its base (0.99 at single precision,
// widened) and its upper bound.
constexpr double kCosineBase = 0.9900000095367432;
constexpr double kCosineCap = 0.999;

// Returns the number of free parameters prepared.
int prepare_free_parameters(RunState& st) {
  int nfree = 0;
  for (int i = 1; i <= st.NPARM; ++i) {
    if (st.KFIX[i] != 0) continue;
    // A zero PARM with a zero step also passes this test and gets STEPFR; otherwise the new step
    // takes PARM's sign. This must precede the STEPMN default, which is a fraction of the final
    // step.
    if (kStepRange * fabsl(st.STEPIN[i]) - fabsl(st.PARM[i]) <= 0) {
      st.STEPIN[i] = st.PARM[i] == 0 ? STEPFR : (double)((LD)st.PARM[i] * STEPFR);
    }
    if (st.STEPMN[i] == 0) st.STEPMN[i] = (double)((LD)st.STEPIN[i] / kStepRange);
    if ((LD)st.PARHI[i] - st.PARLO[i] <= 0) {
      st.PARHI[i] = kNoLimit;
      st.PARLO[i] = -kNoLimit;
    }
    ++nfree;
    double v = st.PARM[i] < st.PARHI[i] ? st.PARM[i] : st.PARHI[i];
    st.PARM[i] = v > st.PARLO[i] ? v : st.PARLO[i];
  }
  return nfree;
}

}  // namespace

int prepare_parameters(RunState& st) {
  int nfree = prepare_free_parameters(st);
  if (nfree == 0 && st.NPARM > 0) {
    for (int i = 1; i <= st.NPARM; ++i) st.KFIX[i] = 0;
    nfree = prepare_free_parameters(st);
  }
  return nfree;
}

double cosine_threshold(int nfree) {
  // Returns early because n - 1 is a divisor below.
  if (nfree == 1) return 0;
  const LD n = nfree;
  const double e = (double)(2 / (n - 1));
  const double q = (double)(1 - (LD)kCosineBase);
  const double c = (double)(2 * ((1 / sqrtl(n)) / (1 - powl(0.5L, e)) - 1));
  // With nfree = 2, e is 2, q about 0.01 and c about -0.114, giving about 0.99876, just under the
  // cap.
  const LD cosmin = fabsl((1 + (LD)q * c) * (1 - powl(q, e)));
  return cosmin < kCosineCap ? (double)cosmin : kCosineCap;
}

}  // namespace vorn

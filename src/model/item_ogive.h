// The cumulative rating probability of one item in one class as a function
// of a threshold: the item's bias and measurement error and the class
// location are fixed, KOGIVE chooses the ogive.
#pragma once

#include "model/ogive.h"
#include "state/run_state.h"

namespace vorn {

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

// The measurement error, bias and threshold set that serve item i.
inline double item_alpha(const RunState& st, int i) { return st.ALPHA[st.KEQERR != 0 ? 1 : i]; }
inline double item_bias(const RunState& st, int i) { return st.KTHRES == 1 ? st.BIAS[i] : 0.0; }
inline const double* item_thresholds(const RunState& st, int i) { return st.THRESH[st.KTHRES == 0 ? i : 1]; }

inline ItemOgive item_ogive(const RunState& st, int i, int c) {
  const double alpha = item_alpha(st, i);
  return {st.KOGIVE != 0, st.CLOC[c], item_bias(st, i), alpha, (double)(1.0L / (LD)alpha)};
}

}  // namespace vorn

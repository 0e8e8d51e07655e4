/*
 * Finds the vertex of a parabola through values at -1/2, 0 and 1 step as a quotient of two shared
 * helpers.
 */
#include "stepit/parabola.h"

#include "state/run_state.h"

namespace vorn {
namespace {

// Equals 1.5 times the quadratic coefficient, so it is negative when the vertex is a maximum.
LD denominator(double fback, double fmid, double fahead) {
  return kExpansion * (LD)fback - (1 + kExpansion) * (LD)fmid + fahead;
}

// Values 0.5625, 0.0625, 0.5625 give 0.375 over 1.5, so r = 0.25.
LD numerator(double fback, double fmid, double fahead) {
  constexpr int a2 = kExpansion * kExpansion;
  return ((LD)a2 * fback - (LD)(a2 - 1) * fmid - fahead) * ((LD)0.5 / kExpansion);
}

}  // namespace

double closing_vertex(double fback, double fmid, double fahead) {
  const double den = (double)denominator(fback, fmid, fahead);
  return den == 0 ? 0 : (double)(numerator(fback, fmid, fahead) / den);
}

bool ridge_vertex(double fback, double fmid, double fahead, double& r) {
  const LD den = denominator(fback, fmid, fahead);
  if (den == 0) return false;
  r = (double)(numerator(fback, fmid, fahead) / den);
  return true;
}

}  // namespace vorn

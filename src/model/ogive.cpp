#include "model/ogive.h"

#include <cmath>

namespace vorn {
namespace {

constexpr double H = ERFCC_H;
constexpr const double (&C)[10] = ERFCC_C;
static_assert(C[0] == -1.26551223f && C[1] == 1.00002368f && C[2] == 0.37409196f &&
              C[3] == 0.09678418f && C[4] == -0.18628806f && C[5] == 0.27886807f &&
              C[6] == -1.13520398f && C[7] == 1.48851587f && C[8] == -0.82215223f &&
              C[9] == 0.17087277f);
static_assert(KLOGIS == 1.7f);

}  // namespace

double ERFCC(double x) {
  const double z = std::fabs(x);
  const LD t = 1.0L / (1.0L + (LD)H * (LD)z);
  // The transform is stored once rounded; only the first product of the
  // polynomial still sees its extended value.
  const double td = (double)t;
  LD p = t * (LD)C[9] + (LD)C[8];
  for (int k = 7; k >= 1; --k) p = p * (LD)td + (LD)C[k];
  p = p * (LD)td;
  const LD w = p + ((LD)C[0] - (LD)z * (LD)z);
  LD r = (LD)td * expl(w);
  if (x < 0) r = 2.0L - r;
  return (double)r;
}

double PHI1(double x) {
  const double y = (double)(-((LD)x / sqrtl(2.0L)));
  return (double)(0.5L * (LD)ERFCC(y));
}

// ERFCC(x) = t exp(w) with t = 1 / (1 + H z), w = P(t) + C0 - z^2 and
// P(t) = C1 t + ... + C9 t^9, so that with dt/dz = -H t^2:
//   d ERFCC / dz = exp(w) (dt/dz + t (P'(t) dt/dz - 2 z)).
// The reflection 2 - r for x < 0 keeps the same slope in x.
double normal_ogive_slope(double x) {
  const LD y = -((LD)x / sqrtl(2.0L));
  const LD z = fabsl(y);
  const LD t = 1.0L / (1.0L + (LD)H * z);
  LD P = (LD)C[9], dP = 9.0L * (LD)C[9];
  for (int k = 8; k >= 1; --k) {
    P = P * t + (LD)C[k];
    dP = dP * t + (LD)k * (LD)C[k];
  }
  P = P * t;
  const LD dt = -(LD)H * t * t;
  const LD w = P + ((LD)C[0] - z * z);
  const LD slope_z = expl(w) * (dt + t * (dP * dt - 2.0L * z));
  // PHI1(x) = 0.5 ERFCC(y), dy/dx = -1/sqrt(2).
  return (double)(0.5L * slope_z * (-1.0L / sqrtl(2.0L)));
}

LD logistic_ogive(double tau, double b, double lambda, double alpha) {
  // expl overflows to infinity beyond about 11356, and 1 / infinity is the
  // limiting 0 without any trap, so no argument needs a guard.
  return 1.0L / (1.0L + expl(((LD)lambda - ((LD)tau + (LD)b)) * ((LD)alpha * (LD)KLOGIS)));
}

}  // namespace vorn

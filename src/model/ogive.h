// The two ogives that turn a scaled threshold distance into a cumulative
// rating probability: the normal ogive PHI1 (through the rational
// approximation ERFCC of the complementary error function) and the logistic
// ogive with the scale 1.7. The printed results follow these approximations
// and their single-precision constants, not a library error function.
#pragma once

#include "state/run_state.h"

namespace vorn {

// Coefficients of the ERFCC approximation, C[0] to C[9], and the factor of its
// transform t = 1 / (1 + H * z): single-precision constants widened to double.
inline constexpr double ERFCC_H = 0.5;
inline constexpr double ERFCC_C[10] = {
    -1.265512228012085,  1.0000237226486206,   0.3740919530391693,  0.09678418189287186,
    -0.18628805875778198, 0.27886807918548584, -1.1352039575576782,  1.488515853881836,
    -0.8221522569656372,  0.170872762799263,
};

// Complementary error function, approximated as t * exp(P(t) - x*x) with
// t = 1 / (1 + |x|/2) and a fitted polynomial P; ERFCC(0) is 1.00000005, not 1.
double ERFCC(double x);

// Standard normal distribution function, 0.5 * ERFCC(-x / sqrt(2)).
double PHI1(double x);

// The slope of PHI1 at x: the derivative of the very approximation PHI1
// computes (not the normal density), so that gradients of the model are
// those of the function the search minimised. Extended precision throughout.
double normal_ogive_slope(double x);

// Scale of the logistic ogive, the single-precision 1.7 widened to double.
inline constexpr double KLOGIS = 1.7000000476837158;

// Logistic ogive at threshold tau for an item of bias b and measurement-error
// parameter alpha, in a class at location lambda:
//   1 / (1 + exp((lambda - (tau + b)) * (alpha * KLOGIS)))
// The value stays in extended precision; the caller rounds what it stores.
// An exponential that overflows gives the limiting probability 0 (and one
// that underflows the limit 1).
LD logistic_ogive(double tau, double b, double lambda, double alpha);

}  // namespace vorn

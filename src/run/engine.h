// The engine as the front ends use it (vornfit, the R package): a whole run
// on files held in memory, the reading of a control file, and the constants
// and ogives that a model of the same family computes with. Everything comes
// back as plain values, parameters at index K - 1 for PARM(K), so that the
// run state stays the engine's own.
#pragma once

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vorn {

// The constants below are the engine's own, stated again so that a front
// end can compute with them at compile time; engine.cpp proves each equal
// to the engine's.

// The sizes of the engine's tables.
struct EngineCapacities {
  int32_t raters, classes, categories, cells, parameters, fixed;
  int32_t title_width;  // characters of the title that the control file keeps
};
inline constexpr EngineCapacities kEngineCapacities{30, 9, 9, 1000, 70, 10, 72};

// The limits within which the search keeps the parameters: class locations
// within -location to location, class weights (divided by their sum) from 0
// to weight, measurement-error parameters from least_error (the step
// factor 0.01 in single precision) to error.
struct SearchBounds {
  double location, weight, least_error, error;
};
inline constexpr SearchBounds kSearchBounds{15, 1.0E8, 0.009999999776482582, 10};

// The floor of an expected pattern frequency in the objective: below it the
// search no longer minimises the likelihood.
inline constexpr double kExpectedFloor = 1e-10;

// The ogives whose probabilities the engine's model follows: the normal
// ogive through its rational approximation of the error function, with the
// slope of that very approximation, and the logistic ogive at threshold tau
// of a rater of bias b and measurement-error parameter alpha, in a class at
// location lambda, kept in extended precision.
double normal_ogive(double z);
double normal_ogive_slope(double z);
long double logistic_ogive(double tau, double b, double lambda, double alpha);
inline constexpr double kLogisticScale = 1.7000000476837158;  // 1.7 in single precision

// The approximation of erfc(y) behind the normal ogive: t exp(P(t) + C0 -
// y^2), t = 1 / (1 + H |y|), P(t) = C1 t + ... + C9 t^9, reflected as 2 - r
// for y < 0; its single-precision constants widened to double.
inline constexpr double kErfcFactor = 0.5;  // H
inline constexpr double kErfcCoefficients[10] = {
    -1.265512228012085,  1.0000237226486206,   0.3740919530391693,  0.09678418189287186,
    -0.18628805875778198, 0.27886807918548584, -1.1352039575576782,  1.488515853881836,
    -0.8221522569656372,  0.170872762799263,
};

// The cumulative probability G of an ogive at the scaled distance z and its
// slope dG / dz, both at once and in double: the normal one through the
// approximation above, with the slope of that very approximation, and the
// logistic one with its scale. The engine keeps them in extended
// precision; a model fitted in double only needs them to agree with each
// other, and they agree with normal_ogive and logistic_ogive to a few
// units in the last place.
struct OgiveValue {
  double G, slope;
};
inline OgiveValue ogive(bool logistic, double z) {
  if (logistic) {
    // exp may overflow to infinity: G is then 0, and so is its slope.
    const double e = std::exp(-kLogisticScale * z);
    const double G = 1 / (1 + e);
    const double upper = std::isinf(e) ? 1.0 : e * G;  // 1 - G without its cancellation
    return {G, kLogisticScale * G * upper};
  }
  // PHI(z) = erfc(y) / 2 at y = -z / sqrt 2, reflected for y < 0 (which
  // keeps the slope); d erfc / d|y| = exp(w) (t' + t (P'(t) t' - 2|y|)).
  const double* C = kErfcCoefficients;
  const double y = -z * 0.70710678118654752440;
  const double a = std::fabs(y);
  const double t = 1 / (1 + kErfcFactor * a);
  double P = C[9], dP = 9 * C[9];
  for (int k = 8; k >= 1; --k) {
    P = P * t + C[k];
    dP = dP * t + k * C[k];
  }
  P *= t;
  const double dt = -kErfcFactor * t * t;
  const double e = std::exp(P + (C[0] - a * a));
  const double r = t * e;
  const double slope = e * (dt + t * (dP * dt - 2 * a));
  return {0.5 * (y < 0 ? 2 - r : r), -0.5 * 0.70710678118654752440 * slope};
}

// The values of a control file, as the engine reads them: the title without
// its trailing blanks, the switches, the ten fixed-parameter entries (0 for
// an empty one) and, unless KSTART is 1, the start values with the class
// weights divided by their sum.
struct ControlValues {
  std::string title;
  int32_t MAXEV = 0, KSTART = 0, NCLASS = 0, NCAT = 0, NITEM = 0, KDATA = 0;
  int32_t KEQERR = 0, KOGIVE = 0, KTHRES = 0, KPRFRQ = 0, KPRCND = 0, KPRCLS = 0;
  std::vector<int32_t> FIXLST;
  std::vector<double> start;
};

// Throws RunError, as a run would, for a file the engine refuses.
ControlValues read_control_values(const std::string& bytes);

// A whole run, as the program makes it in a directory holding `files`
// (INPUT, DATA and, when line 3 asks for it, START).
struct EngineRun {
  int status = 0;     // 0: a normal end (converged or at the evaluation limit); 1: failed with `error`
  std::string error;  // the program's one-line report
  std::map<std::string, std::string> files;  // every file after the run, OUTPUT and START among them
  std::string console;

  // The rest holds after a normal end.
  bool converged = false;  // false: stopped at the evaluation limit
  int32_t evaluations = 0;
  int32_t NCLASS = 0, NITEM = 0, NCAT = 0, KDATA = 0, KEQERR = 0, KTHRES = 0, KOGIVE = 0;
  int32_t NALPHA = 0, NTSET = 0, NPARM = 0;
  int32_t NEST = 0;                 // the estimated parameters, as the report counts them
  std::vector<int32_t> fixed;       // the parameters held fixed, as the control file lists them
  std::vector<double> parm;         // the final parameter vector
  // The stored cells (a full table keeps its empty ones): each pattern, its
  // observed frequency and its expected frequency, floored by the objective.
  std::vector<std::vector<int32_t>> cells;
  std::vector<double> observed, expected;
  // The figures of the report: the objective's chi-squares, the
  // log-likelihood without its constant, AIC, the Schwarz criterion and the
  // degrees of freedom in the program's 32-bit arithmetic.
  double G2 = 0, X2 = 0, lnl = 0, aic = 0, schwarz = 0;
  int32_t df = 0;
};
EngineRun run_engine(std::map<std::string, std::string> files);

}  // namespace vorn

#include "estimation/start_values.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "run/engine.h"

namespace vornfit {
namespace {

using LD = long double;

constexpr double kProportionMargin = 0.02;

double two_decimals(LD v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2Lf", v);
  const double r = std::strtod(text, nullptr);
  return r == 0 ? 0.0 : r;  // no negative zero
}

// From -C/2 to C/2, evenly; beyond the engine's 9 classes no wider than
// for 9, as classes far outside the thresholds would have every rating in
// an extreme category, where the ogives' differences lose their digits.
std::vector<LD> class_locations(int C) {
  const LD half = std::min(C, vorn::kEngineCapacities.classes) / 2.0L;
  std::vector<LD> loc;
  for (int c = 0; c < C; ++c) loc.push_back(C == 1 ? 0 : -half + c * (2 * half / (C - 1.0L)));
  return loc;
}

LD location_variance(const std::vector<LD>& loc) {
  LD mean = 0, var = 0;
  for (LD x : loc) mean += x / loc.size();
  for (LD x : loc) var += (x - mean) * (x - mean) / loc.size();
  return var;
}

// Cases in category j over the raters of a threshold set: rater `set`, or
// every rater when `pooled`.
long category_count(const PatternTable& t, int set, bool pooled, int j) {
  if (!pooled) return t.count(set, j);
  long n = 0;
  for (int i = 0; i < t.NITEM; ++i) n += t.count(i, j);
  return n;
}

void append_thresholds(std::vector<double>& start, const PatternTable& t, int set, bool pooled, LD scale) {
  LD total = 0;
  for (int j = 1; j <= t.NCAT; ++j) total += category_count(t, set, pooled, j);
  LD below = 0;
  for (int j = 2; j <= t.NCAT; ++j) {
    below += category_count(t, set, pooled, j - 1);
    const double p = std::fmin(std::fmax(static_cast<double>(below / total), kProportionMargin), 1 - kProportionMargin);
    start.push_back(two_decimals(normal_quantile(p) * scale));
  }
}

}  // namespace

// Bisection on the distribution function in extended precision, down to the
// last bit of a double.
double normal_quantile(double p) {
  LD lo = -40, hi = 40;
  for (int k = 0; k < 200 && hi - lo > 0; ++k) {
    const LD mid = (lo + hi) / 2;
    if (mid == lo || mid == hi) break;
    (0.5L * std::erfc(-mid / std::sqrt(2.0L)) < p ? lo : hi) = mid;
  }
  return static_cast<double>((lo + hi) / 2);
}

std::vector<double> data_start(const Model& m, const PatternTable& t) {
  const ParameterBlocks b = parameter_blocks(m, t.NITEM, t.NCAT);
  const std::vector<LD> loc = class_locations(m.classes);
  std::vector<double> start;
  for (LD x : loc) start.push_back(two_decimals(x));
  start.insert(start.end(), static_cast<size_t>(b.NCLASS), 1.0);
  start.insert(start.end(), static_cast<size_t>(b.NALPHA), 1.0);
  start.insert(start.end(), static_cast<size_t>(b.NBIAS), 0.0);
  const LD scale = std::sqrt(1 + location_variance(loc));
  for (int set = 0; set < b.NTSET; ++set) append_thresholds(start, t, set, b.NTSET == 1, scale);
  return start;
}

}  // namespace vornfit

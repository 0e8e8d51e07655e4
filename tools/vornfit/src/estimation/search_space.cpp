#include "estimation/search_space.h"

#include <algorithm>
#include <cmath>

#include "model/canonical.h"
#include "run/engine.h"

namespace vornfit {
namespace {

bool held(const RatingModel& m, int K) {
  return std::find(m.held_fixed.begin(), m.held_fixed.end(), K) != m.held_fixed.end();
}

double& at(std::vector<double>& parm, int K) { return parm[static_cast<size_t>(K - 1)]; }

}  // namespace

std::pair<double, double> search_limits(const RatingModel& m, int K) {
  const vorn::SearchBounds& b = vorn::kSearchBounds;
  switch (m.block_of(K)) {
    case Block::location: return {-b.location, b.location};
    case Block::weight: return {0, b.weight};
    case Block::error: return {b.least_error, b.error};
    default: return {-HUGE_VAL, HUGE_VAL};
  }
}

bool within_limits(const RatingModel& m, const std::vector<double>& parm) {
  for (int K = 1; K <= m.NPARM; ++K) {
    const auto [lo, hi] = search_limits(m, K);
    const double v = parm[static_cast<size_t>(K - 1)];
    if (!(v >= lo && v <= hi)) return false;
  }
  return true;
}

SearchSpace::SearchSpace(const RatingModel& m, int extra) {
  const int per_set = m.NCAT - 1;
  for (int K : m.free_parameters()) {
    Coordinate c{K, false, K + 1};
    if (m.block_of(K) == Block::threshold) {
      const int first = m.thresholds() + (K - m.thresholds() - 1) / per_set * per_set + 1;
      bool ordered = true;
      for (int k = first; k < first + per_set; ++k) ordered = ordered && !held(m, k);
      if (ordered) c = {K, K > first, first + per_set};
    }
    coordinate_.push_back(c);
    const auto [lo, hi] = search_limits(m, K);
    lower_.push_back(c.increment ? 0.0 : lo);
    upper_.push_back(hi);
  }
  for (int K = m.NPARM + 1; K <= m.NPARM + extra; ++K) {
    coordinate_.push_back({K, false, K + 1});
    lower_.push_back(-HUGE_VAL);
    upper_.push_back(HUGE_VAL);
  }
}

std::vector<double> SearchSpace::coordinates(const std::vector<double>& parm) const {
  std::vector<double> sorted = parm;
  for (const Coordinate& c : coordinate_)
    if (c.set_end > c.K + 1 && !c.increment)
      std::sort(sorted.begin() + (c.K - 1), sorted.begin() + (c.set_end - 1));
  std::vector<double> y;
  for (size_t q = 0; q < coordinate_.size(); ++q) {
    const Coordinate& c = coordinate_[q];
    const double v = at(sorted, c.K) - (c.increment ? at(sorted, c.K - 1) : 0.0);
    y.push_back(std::fmin(std::fmax(v, lower_[q]), upper_[q]));
  }
  return y;
}

void SearchSpace::to_parameters(const std::vector<double>& y, std::vector<double>& parm) const {
  // Rising parameter numbers: a set's previous threshold is already made.
  for (size_t q = 0; q < coordinate_.size(); ++q) {
    const Coordinate& c = coordinate_[q];
    at(parm, c.K) = c.increment ? at(parm, c.K - 1) + y[q] : y[q];
  }
}

void SearchSpace::to_coordinates(const std::vector<double>& per_parameter, std::vector<double>& per_coordinate) const {
  // In an ordered set each coordinate moves its threshold and every one
  // after it: the slope is the sum of theirs, taken from the end.
  double after = 0;
  for (size_t q = coordinate_.size(); q-- > 0;) {
    const Coordinate& c = coordinate_[q];
    const double own = per_parameter[static_cast<size_t>(c.K - 1)];
    const bool last_of_set = c.K + 1 == c.set_end;
    after = (last_of_set ? 0.0 : after) + own;
    per_coordinate[q] = after;
  }
}

GaugeFreedom gauge_freedom(const RatingModel& m) {
  GaugeFreedom f{true, true};
  for (int K : m.held_fixed) (m.block_of(K) == Block::weight ? f.weights : f.scale) = false;
  return f;
}

std::vector<double> gauged(const RatingModel& m, const std::vector<double>& parm) {
  std::vector<double> g = parm;
  const GaugeFreedom free = gauge_freedom(m);
  const ModelPoint x = unpack(m, parm);
  if (free.weights) {
    double W = 0;
    for (int c = 1; c <= m.NCLASS; ++c) W += at(g, m.weights() + c);
    for (int c = 1; c <= m.NCLASS; ++c) at(g, m.weights() + c) /= W;
  }
  if (!free.scale) return g;
  // (x - shift) / stretch for locations and thresholds, biases / stretch,
  // alphas * stretch; one class with thresholds per rater: each rater's own
  // unit instead, which makes every alpha 1.
  double shift = x.location[0], stretch = 1;
  const bool rater_units = m.NCLASS == 1 && m.KTHRES == 0;
  if (m.NCLASS >= 2) {
    shift = location_mean(x);
    if (!all_classes_coincide(x)) stretch = location_spread(x);
  } else if (!rater_units) {
    stretch = error_unit(x);
  }
  const vorn::SearchBounds& b = vorn::kSearchBounds;
  if (!rater_units) {
    // Where the canonical unit would put a location or an alpha beyond its
    // limit, the nearest unit that keeps them all within; none: as it was.
    double least = 0, most = HUGE_VAL;
    for (double l : x.location) least = std::fmax(least, std::fabs(l - shift) / b.location);
    for (double a : x.alpha) {
      least = std::fmax(least, b.least_error / a);
      most = std::fmin(most, b.error / a);
    }
    if (least > most) return g;
    stretch = std::clamp(stretch, least, most);
  }
  // Clamped against rounding at a limit the unit was fitted to.
  for (int c = 1; c <= m.NCLASS; ++c)
    at(g, m.locations() + c) = std::clamp((at(g, m.locations() + c) - shift) / stretch, -b.location, b.location);
  for (int k = 1; k <= m.NBIAS; ++k) at(g, m.biases() + k) /= stretch;
  for (int t = 1; t <= m.NTSET; ++t) {
    const double unit = rater_units ? 1 / x.alpha[static_cast<size_t>(m.alpha_of(t) - 1)] : stretch;
    for (int j = 1; j < m.NCAT; ++j) {
      double& tau = at(g, m.thresholds() + (t - 1) * (m.NCAT - 1) + j);
      tau = (tau - shift) / unit;
    }
  }
  for (int a = 1; a <= m.NALPHA; ++a)
    at(g, m.errors() + a) = rater_units ? 1.0 : std::clamp(at(g, m.errors() + a) * stretch, b.least_error, b.error);
  return g;
}

}  // namespace vornfit

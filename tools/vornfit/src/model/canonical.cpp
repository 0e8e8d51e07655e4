/*
 * Maps a fitted point from the engine's arbitrary origin, unit and class numbering to the
 * reporting convention. The list from reported_quantities fixes which values are reported and in
 * what order, and both value functions walk that list, so their vectors match it and each other
 * index by index. The caller obtains the class order first and passes it in; the shift and unit
 * are worked out afresh from the point itself.
 */
#include "model/canonical.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace vornfit {
namespace {

// New value = (old - shift) / stretch for positions; the defaults leave a value as it is.
struct Transform {
  double shift = 0, stretch = 1;
  bool rater_units = false;  // 1 class, thresholds per rater: each rater its own unit
};

Transform transform_of(const RatingModel& m, const ModelPoint& x) {
  Transform t;
  // Merged classes fall through to the one-class rules, because their spread is a divisor that
  // would be close to 0 and would blow up every reported value.
  if (m.NCLASS >= 2 && !all_classes_coincide(x)) {
    t.shift = location_mean(x);
    t.stretch = location_spread(x);
    return t;
  }
  t.shift = location_mean(x);
  if (m.KTHRES == 0) {
    t.rater_units = true;
    return t;
  }
  t.stretch = error_unit(x);
  return t;
}

// Calls `value` with each quantity and a 0-based engine class index. With order {2, 3, 1},
// canonical class 1 reads index 1. Rater quantities have cls 0 and get index 0, which `value` must
// ignore.
template <class Value>
std::vector<double> values_in_order(const RatingModel& m, const std::vector<int>& order, Value value) {
  std::vector<double> v;
  for (const Quantity& q : reported_quantities(m)) v.push_back(value(q, q.cls > 0 ? order[static_cast<size_t>(q.cls - 1)] - 1 : 0));
  return v;
}

}  // namespace

std::vector<Quantity> reported_quantities(const RatingModel& m) {
  std::vector<Quantity> q;
  for (int c = 1; c <= m.NCLASS; ++c) q.push_back({"locations", c, 0, 0});
  for (int c = 1; c <= m.NCLASS; ++c) q.push_back({"class_probabilities", c, 0, 0});
  for (int a = 1; a <= m.NALPHA; ++a) q.push_back({"measurement_error", 0, m.NALPHA == 1 ? 0 : a, 0});
  if (m.has_bias())
    for (int i = 1; i <= m.NITEM; ++i) q.push_back({"biases", 0, i, 0});
  // Categories start at 2 because the lowest one has no lower boundary. A single set is labelled
  // common (0) only when KTHRES is above 0; otherwise it belongs to a rater and keeps its number.
  for (int t = 1; t <= m.NTSET; ++t)
    for (int j = 2; j <= m.NCAT; ++j) q.push_back({"thresholds", 0, m.NTSET == 1 && m.KTHRES > 0 ? 0 : t, j});
  return q;
}

std::string quantity_rater(const Quantity& q, const std::vector<std::string>& raters) {
  if (q.block == "locations" || q.block == "class_probabilities") return "";
  return q.set > 0 ? raters[static_cast<size_t>(q.set - 1)] : "all";
}

std::string quantity_name(const Quantity& q, const std::vector<std::string>& raters) {
  const std::string rater = q.set > 0 ? "_" + raters[static_cast<size_t>(q.set - 1)] : "";
  if (q.block == "locations") return "location_" + std::to_string(q.cls);
  if (q.block == "class_probabilities") return "class_probability_" + std::to_string(q.cls);
  if (q.block == "measurement_error") return "alpha" + rater;
  if (q.block == "biases") return "bias" + rater;
  return "threshold" + rater + "_" + std::to_string(q.category);
}

// Entry c - 1 holds the engine number of canonical class c: locations 1.5, -0.5, 0.2 give {2, 3,
// 1}. The stable sort leaves tied classes in engine order, so the numbering is reproducible.
std::vector<int> class_order(const ModelPoint& x) {
  std::vector<int> order(x.location.size());
  std::iota(order.begin(), order.end(), 1);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return x.location[static_cast<size_t>(a - 1)] < x.location[static_cast<size_t>(b - 1)];
  });
  return order;
}

// The largest alpha makes this the strictest comparison among the raters. At alpha 2, locations
// 0.02 apart give 0.04 and coincide; 0.03 apart give 0.06 and do not.
bool classes_coincide(const ModelPoint& x, int c, int d) {
  const double precision = *std::max_element(x.alpha.begin(), x.alpha.end());
  return std::fabs(x.location[static_cast<size_t>(c - 1)] - x.location[static_cast<size_t>(d - 1)]) * precision <
         kCoincidentGap;
}

std::vector<std::pair<int, int>> coincident_classes(const ModelPoint& x) {
  std::vector<std::pair<int, int>> pairs;
  const int C = static_cast<int>(x.location.size());
  for (int c = 1; c <= C; ++c)
    for (int d = c + 1; d <= C; ++d)
      if (classes_coincide(x, c, d)) pairs.emplace_back(c, d);
  return pairs;
}

// Compares with the most probable class and not pair by pair, as coinciding is not transitive: at
// alpha 1, locations 0, 0.04 and 0.08 pass when the middle class is the largest, though the outer
// two are 0.08 apart. Empty classes are skipped, since their locations carry almost no weight.
bool all_classes_coincide(const ModelPoint& x) {
  const int largest = static_cast<int>(std::max_element(x.prob.begin(), x.prob.end()) - x.prob.begin()) + 1;
  for (int c = 1; c <= static_cast<int>(x.location.size()); ++c)
    if (x.prob[static_cast<size_t>(c - 1)] >= kEmptyClass && !classes_coincide(x, largest, c)) return false;
  return true;
}

// The sum is not divided by the total weight, so the probabilities must add up to 1.
double location_mean(const ModelPoint& x) {
  double mean = 0;
  for (size_t c = 0; c < x.location.size(); ++c) mean += x.prob[c] * x.location[c];
  return mean;
}

// Locations 0 and 4 with probabilities 0.75 and 0.25 have mean 1 and variance 0.75 + 2.25 = 3, so
// the spread is about 1.73. The fmax keeps the root defined should the sum fall below 0.
double location_spread(const ModelPoint& x) {
  const double mean = location_mean(x);
  double var = 0;
  for (size_t c = 0; c < x.location.size(); ++c) var += x.prob[c] * (x.location[c] - mean) * (x.location[c] - mean);
  return std::sqrt(std::fmax(var, 0.0));
}

// Alphas 2 and 8 have geometric mean 4, so this returns 0.25, and multiplying by it gives 0.5 and
// 2, whose geometric mean is 1. Needs at least one alpha, all above 0.
double error_unit(const ModelPoint& x) {
  double log_alpha = 0;
  for (double a : x.alpha) log_alpha += std::log(a);
  return std::exp(-log_alpha / static_cast<double>(x.alpha.size()));
}

std::vector<double> engine_values(const RatingModel& m, const ModelPoint& x, const std::vector<int>& order) {
  return values_in_order(m, order, [&](const Quantity& q, int c) {
    if (q.block == "class_probabilities") return x.prob[static_cast<size_t>(c)];
    if (q.block == "locations") return x.location[static_cast<size_t>(c)];
    // A common value (set 0) and set 1 both read the first entry.
    const size_t k = static_cast<size_t>(std::max(q.set, 1) - 1);
    if (q.block == "measurement_error") return x.alpha[k];
    if (q.block == "biases") return x.bias[k];
    return x.thresh[k][static_cast<size_t>(q.category)];
  });
}

std::vector<double> canonical_values(const RatingModel& m, const ModelPoint& x, const std::vector<int>& order) {
  const Transform t = transform_of(m, x);
  return values_in_order(m, order, [&](const Quantity& q, int c) {
    if (q.block == "class_probabilities") return x.prob[static_cast<size_t>(c)];
    if (q.block == "locations") return (x.location[static_cast<size_t>(c)] - t.shift) / t.stretch;
    const size_t k = static_cast<size_t>(std::max(q.set, 1) - 1);
    if (q.block == "measurement_error") return t.rater_units ? 1.0 : x.alpha[k] * t.stretch;
    if (q.block == "biases") return x.bias[k] / t.stretch;
    const double tau = x.thresh[k][static_cast<size_t>(q.category)];
    // One class, thresholds per rater: in units of the rater's own error.
    if (t.rater_units) return (tau - t.shift) * x.alpha[static_cast<size_t>(m.alpha_of(static_cast<int>(k) + 1) - 1)];
    return (tau - t.shift) / t.stretch;
  });
}

}  // namespace vornfit

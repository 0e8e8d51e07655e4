// One canonical scale for the latent continuum and one class order. The
// model has no origin, no unit and no order of its classes: shifting the
// continuum by m and stretching it by s (locations and thresholds become
// (x - m) / s, biases b / s, measurement errors alpha * s) and renumbering the
// classes leave every probability as it was. Results are reported in the
// convention below, so that fits from different starts and runs compare:
//   - classes numbered by rising location;
//   - 2 classes or more: the locations have weighted mean 0 and weighted SD 1
//     (weights: the class probabilities);
//   - 1 class: the location is 0 and the unit is fixed by the measurement
//     errors: each rater's own unit where every rater has its own thresholds
//     (every alpha is then 1), else the one that makes the geometric mean of
//     the alphas 1.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "model/rating_model.h"

namespace vornfit {

// A reported quantity, in the canonical class order.
struct Quantity {
  std::string block;  // "class_probabilities", "locations", "measurement_error", "biases", "thresholds"
  int cls = 0;        // class (canonical number) of the class blocks
  int set = 0;        // rater, or threshold set, from 1; 0 for a common value
  int category = 0;   // thresholds: the category whose lower boundary it is
};

// The quantities reported for a model, in the order of the parameter
// vector's blocks: locations, class probabilities, measurement errors, biases (every rater's) and thresholds.
std::vector<Quantity> reported_quantities(const RatingModel& m);

// A column name for the quantity: location_2, class_probability_2, alpha_A
// (or alpha for a common one), bias_A, threshold_A_3 (or threshold_3).
std::string quantity_name(const Quantity& q, const std::vector<std::string>& raters);
// The rater a rater quantity's set stands for, "all" for a common value;
// "" for a class quantity.
std::string quantity_rater(const Quantity& q, const std::vector<std::string>& raters);

// The engine's class numbers (from 1) by rising location.
std::vector<int> class_order(const ModelPoint& x);

// The reported quantities at x, on the canonical scale with the classes in
// `order`; `engine` gives the engine's own values in the same order instead.
std::vector<double> canonical_values(const RatingModel& m, const ModelPoint& x, const std::vector<int>& order);
std::vector<double> engine_values(const RatingModel& m, const ModelPoint& x, const std::vector<int>& order);

// The class locations' mean and SD, weighted by the class probabilities,
// and the geometric mean of the measurement errors' scales 1 / alpha.
double location_mean(const ModelPoint& x);
double location_spread(const ModelPoint& x);
double error_unit(const ModelPoint& x);

// A class probability below this makes the class empty.
inline constexpr double kEmptyClass = 1e-6;

// Two classes coincide when their locations are less than this apart in
// the units of the most precise rater's measurement error (|lambda_c -
// lambda_d| * alpha): no rater then gives them rating probabilities more
// than 2% apart, a difference no sample of raters' cases tells from none.
// The test has no scale of its own to depend on. A search may stop well
// short of the point where collapsed classes meet, the likelihood being
// all but flat there (a gap of 0.016 has been seen).
inline constexpr double kCoincidentGap = 0.05;
bool classes_coincide(const ModelPoint& x, int c, int d);  // engine class numbers, from 1
// The pairs of classes (engine numbers, c < d) that coincide.
std::vector<std::pair<int, int>> coincident_classes(const ModelPoint& x);
// Whether every class that is not empty coincides with the most probable
// one: the locations' SD, the canonical unit, then measures nothing, and
// the one-class convention serves.
bool all_classes_coincide(const ModelPoint& x);

}  // namespace vornfit

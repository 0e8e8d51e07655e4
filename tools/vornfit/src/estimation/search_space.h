// The coordinates the gradient fitter searches in, and the gauge it keeps.
//
// Coordinates: the parameters not held fixed, except that each threshold
// set none of whose thresholds is held fixed is its first threshold and the
// non-negative increments to the next ones, so that no set can cross; a
// category a rater never uses is then a boundary estimate (two equal
// thresholds, a probability of exactly 0) instead of a negative
// probability. Every other quantity of the fit stays the engine's vector.
//
// Gauge: the model has no origin or unit (model/canonical.h) and the class
// weights no sum, so the likelihood is flat along them; gauged() carries a
// vector along them to the canonical scale, changing no probability.
#pragma once

#include <utility>
#include <vector>

#include "model/rating_model.h"

namespace vornfit {

// The limits the batch program's search keeps on parameter K (from 1):
// locations -15 to 15, class weights 0 to 1e8, measurement errors 0.01 (as
// a single-precision number) to 10; the others are unbounded.
std::pair<double, double> search_limits(const RatingModel& m, int K);
bool within_limits(const RatingModel& m, const std::vector<double>& parm);

class SearchSpace {
 public:
  // `extra`: unbounded parameters after the engine's NPARM (a membership
  // part's coefficients), each its own coordinate.
  explicit SearchSpace(const RatingModel& m, int extra = 0);

  size_t size() const { return coordinate_.size(); }
  // The parameter number coordinate q gives.
  int parameter_of(size_t q) const { return coordinate_[q].K; }
  const std::vector<double>& lower() const { return lower_; }
  const std::vector<double>& upper() const { return upper_; }

  // The coordinates of `parm`: its thresholds sorted within each ordered
  // set, every coordinate clamped within its limits.
  std::vector<double> coordinates(const std::vector<double>& parm) const;
  // Writes the parameters that y gives into `parm` (the held-fixed ones
  // are left as they are).
  void to_parameters(const std::vector<double>& y, std::vector<double>& parm) const;
  // The gradient in the coordinates from d / d PARM(K) at index K - 1.
  void to_coordinates(const std::vector<double>& per_parameter, std::vector<double>& per_coordinate) const;

 private:
  struct Coordinate {
    int K;           // the parameter it gives
    bool increment;  // PARM(K) - PARM(K - 1) rather than PARM(K)
    int set_end;     // of an ordered set: one past its last parameter number; else K + 1
  };
  std::vector<Coordinate> coordinate_;
  std::vector<double> lower_, upper_;
};

// Which gauge the fitter may move: none of the parameters that a change of
// origin and unit (locations, measurement errors, biases, thresholds), or
// of the weights' sum, would change is held fixed.
struct GaugeFreedom {
  bool scale = false, weights = false;
};
GaugeFreedom gauge_freedom(const RatingModel& m);

// parm carried by the exact invariance to canonical.h's origin and unit,
// or, where that unit would put a location or an alpha beyond its limit,
// to the nearest unit that keeps them all within; its class weights summing
// to 1; as far as the freedom allows. The classes keep their numbers.
std::vector<double> gauged(const RatingModel& m, const std::vector<double>& parm);

}  // namespace vornfit

// How many parameters the data can tell apart at an estimate: the rank of
// the Jacobian of the cell probabilities with respect to the parameters
// (the model is locally identified in as many directions). The rank sees
// the free scale of the class weights, the continuum's free origin and unit
// and anything a held-fixed parameter, a boundary estimate or a small design
// adds, with no rule for any of them.
#pragma once

#include <Eigen/Dense>
#include <vector>

#include "model/rating_model.h"

namespace vornfit {

// The numerical rank: a singular value of the Jacobian, its columns scaled
// to unit length, counts when it is above max(rows, columns) * epsilon times
// the largest, the rounding of the analytic derivatives. Directions the data
// see only weakly (a rating probability near 0 or 1) still count.
// Up to this many possible patterns the Jacobian has a row for every one.
// Beyond, a row for each of at most kObservedRowsPerParameter observed
// patterns per parameter (a fixed-seed sample when there are more) and
// kSampledRowsPerParameter fixed-seed random others, each row divided by
// its pattern's probability: with many raters a pattern's probability and
// its derivatives are so small that unscaled rows would lose the rank to
// rounding, while the rank of the rows is the same.
inline constexpr double kAllPatternsLimit = 1e5;
inline constexpr int kObservedRowsPerParameter = 2;
inline constexpr int kSampledRowsPerParameter = 1;

struct Identification {
  int rank = 0;
  // Over the parameters asked for, in their order: an orthonormal basis of
  // the directions that move no cell probability (columns), and one of
  // their orthogonal complement, the identified directions.
  Eigen::MatrixXd null_space, identified;
};

// `parameters`: parameter numbers (from 1).
Identification identify(const RatingModel& m, const std::vector<double>& parm, const std::vector<int>& parameters);

}  // namespace vornfit

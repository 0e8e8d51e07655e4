// How many parameters the data can tell apart: the rank of the Jacobian of
// the cell probabilities with respect to the parameters (Goodman, 1974). The
// model's exact invariances are taken out first, by their known directions:
// the scale of the class weights, which only their ratios enter; the
// continuum's origin and unit (canonical.h); and, with one class and each
// rater its own thresholds and error, each rater's own unit. What is left is
// judged by its singular values, the columns scaled to unit length, against
// the largest.
//   - The model's dimension is the rank at interior points of the parameter
//     space (seeded from the design alone, so the same for every start,
//     seed and method), where the singular values of the identified
//     directions stand far above rounding: it is the count of parameters
//     that df and the information criteria take.
//   - The local rank at an estimate judges with a looser tolerance: a
//     direction whose whole effect on the cell probabilities is below
//     kLocalTolerance of the largest is one the data cannot see there. At a
//     boundary estimate (a rating probability at 0 or 1, equal thresholds,
//     coincident classes) such directions have effects of 1e-7 and less of
//     the largest, those of an interior estimate 1e-4 and more.
#pragma once

#include <Eigen/Dense>
#include <functional>
#include <vector>

#include "model/rating_model.h"

namespace vornfit {

inline constexpr double kGenericTolerance = 1e-9;
inline constexpr double kLocalTolerance = 1e-5;

// Up to this many possible patterns the Jacobian has a row for every one,
// and its rank is judged from J'J (kGramRounding). Beyond, a row for each of at most kObservedRowsPerParameter observed
// patterns per parameter (a fixed-seed sample when there are more) and
// kSampledRowsPerParameter fixed-seed random others, each row divided by
// its pattern's probability: with many raters a pattern's probability and
// its derivatives are so small that unscaled rows would lose the rank to
// rounding, while the rank of the rows is the same.
inline constexpr double kAllPatternsLimit = 1e5;
inline constexpr int kObservedRowsPerParameter = 2;
inline constexpr int kSampledRowsPerParameter = 1;
// Over every possible pattern the rank is judged from J'J, summed in closed
// form without a row of J, whose eigenvalues are the squared singular
// values: below this fraction of the largest they are its rounding (seen at
// 2e-16 and below, where the directions seen at interior points stand at
// 4e-6 and above), so a singular value counts above 1e-6 of the largest.
inline constexpr double kGramRounding = 1e-12;

// Runs piece(k) once for every k below `pieces`, on whatever threads the
// caller gives it (the layers above have them); none given, one after the
// other on the calling thread. Each piece writes its own part of the
// result, so that the figures are the same whatever the threads.
using PieceRunner = std::function<void(int pieces, const std::function<void(int)>& piece)>;

// Columns of the sampled Jacobian's J'J per piece.
inline constexpr Eigen::Index kColumnsPerPiece = 128;

struct Identification {
  int rank = 0;  // the directions the data see, the exact invariances not among them
  int most = 0;  // the rank if every direction but the invariances and those held were seen
  // Over the parameters asked for, in their order: an orthonormal basis of
  // the directions that move no cell probability (columns), and one of
  // their orthogonal complement, the identified directions.
  Eigen::MatrixXd null_space, identified;
};

// `parameters`: parameter numbers (from 1), at the point `parm`; `held`:
// directions over them (columns) held fixed as the invariances are, such
// as two thresholds kept equal at the edge of their order.
Identification identify(const RatingModel& m, const std::vector<double>& parm, const std::vector<int>& parameters,
                        const Eigen::MatrixXd& held = {}, double tolerance = kLocalTolerance,
                        const PieceRunner& run = {});

// The exact invariances that the parameters asked for can move along, as
// directions (columns) over them; one that would move a parameter not
// asked for is left out.
Eigen::MatrixXd invariances(const RatingModel& m, const std::vector<double>& parm, const std::vector<int>& parameters);

// The model's dimension over the parameters not held fixed: the largest
// rank at kInteriorPoints seeded interior points, held-fixed parameters at
// their values in `parm`. It never exceeds their number less the exact
// invariances. `seen`: a rank over the same parameters found at some other
// point (the estimate's, by identify()); no point's rank exceeds the
// dimension, so when it is the most there can be, it is the dimension and
// no interior point is sought.
inline constexpr int kInteriorPoints = 2;
int model_dimension(const RatingModel& m, const std::vector<double>& parm, int seen = 0, const PieceRunner& run = {});

// The interior point of the given seed: locations spread evenly over -1 to
// 1, weights near 1, measurement errors near 1, biases near 0 and each
// threshold set spread evenly over -1.5 to 1.5, each moved a little at
// random, and the held-fixed parameters as in `parm`.
std::vector<double> interior_point(const RatingModel& m, const std::vector<double>& parm, uint64_t seed);

}  // namespace vornfit

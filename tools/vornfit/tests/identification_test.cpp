// What the data can tell apart, held against closed forms: the dimension
// of binary ratings from 2 classes, which are the unrestricted latent class
// model (2 NITEM + 1 parameters for 3 raters or more, possible patterns - 1
// for fewer), the local rank at interior and boundary points, and the
// standard error of a quantity along known identified and unidentified
// directions.
#include "model/identification.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "inference/standard_errors.h"
#include "model/rating_model.h"

namespace vornfit {
namespace {

// Binary ratings of `raters` raters, 2 classes, thresholds and errors per
// rater, the normal ogive.
RatingModel binary_two_classes(int raters) {
  RatingModel cases;
  cases.NITEM = raters, cases.NCAT = 2;
  cases.patterns = {std::vector<int>(static_cast<size_t>(raters), 1)};
  cases.freq = {1};
  cases.N = 1;
  return with_design(cases, {2, 0, 0, 0});
}

// Locations -1 and 1, weights 1 and 1.5, then an alpha and a threshold per rater.
std::vector<double> binary_point(int raters, double first_threshold) {
  std::vector<double> parm{-1, 1, 1, 1.5};
  for (int i = 0; i < raters; ++i) parm.push_back(1 + 0.1 * i);
  parm.push_back(first_threshold);
  for (int i = 1; i < raters; ++i) parm.push_back(-0.4 + 0.15 * i);
  return parm;
}

// The model's dimension leaves out its 3 free directions (the weights'
// scale, the continuum's origin and unit) and nothing else, whatever the
// point: 2 NITEM + 1, or possible patterns - 1 for 2 raters. The local rank
// is the same at an interior point, and one less at a boundary estimate:
// with its threshold at 9, 10 and 8 error units above the classes, rater 1
// uses category 2 with probabilities of some 1e-23 and 1e-15, so that its
// alpha and threshold are told apart by some 1e-9 of the largest singular
// value, a direction the data cannot see. Class weights a million times
// larger change nothing (only their ratios enter), however small their own
// derivatives then are: the columns are scaled to unit length. A local rank
// below the dimension leaves it to the interior points.
TEST(Identification, TheDimensionIsTheLatentClassModelsAndTheLocalRankSeesTheBoundary) {
  const struct {
    int raters;
    double first_threshold, weight_scale;
    int dimension, local;
  } cases[] = {{6, -0.5, 1, 2 * 6 + 1, 2 * 6 + 1}, {6, 9, 1, 2 * 6 + 1, 2 * 6},  {6, -0.5, 1e6, 2 * 6 + 1, 2 * 6 + 1},
               {3, -0.5, 1, 2 * 3 + 1, 2 * 3 + 1}, {2, -0.5, 1, 4 - 1, 4 - 1}};
  for (const auto& c : cases) {
    const RatingModel m = binary_two_classes(c.raters);
    std::vector<double> parm = binary_point(c.raters, c.first_threshold);
    for (int k = m.weights(); k < m.errors(); ++k) parm[static_cast<size_t>(k)] *= c.weight_scale;
    const std::string point = std::to_string(c.raters) + " raters, first threshold " + std::to_string(c.first_threshold) +
                              ", weights x " + std::to_string(c.weight_scale);
    EXPECT_EQ(model_dimension(m, parm), c.dimension) << point;
    const Identification id = identify(m, parm, m.free_parameters());
    EXPECT_EQ(id.rank, c.local) << point;
    // The estimate's rank settles the dimension only when it is the most there can be.
    EXPECT_EQ(model_dimension(m, parm, id.rank), c.dimension) << point;
    EXPECT_EQ(id.identified.cols(), c.local);
    EXPECT_EQ(id.null_space.cols(), m.NPARM - c.local);
  }
}

// Over two locations of which the second is unseen, a quantity p1 cos t +
// p2 sin t leans by sin t into the unseen direction: it has a standard
// error, sqrt(var p1) cos t, only when it does not lean at all (to the
// rounding of its differences), and none when a tenth, a hundredth or a
// ten-thousandth of it is unseen.
TEST(Identification, AQuantityPartlyAlongAnUnseenDirectionHasNoStandardError) {
  const RatingModel m = binary_two_classes(6);
  const std::vector<double> parm = binary_point(6, -0.5);
  Information info;
  info.free = {1, 2};
  info.covariance = Eigen::MatrixXd::Zero(2, 2);
  info.covariance(0, 0) = 2;
  info.null_space = Eigen::MatrixXd::Zero(2, 1);
  info.null_space(1, 0) = 1;
  const struct {
    double unseen;  // sin t
    bool has_se;
  } cases[] = {{0, true}, {1e-9, true}, {1e-4, false}, {1e-2, false}, {0.1, false}, {1, false}};
  for (const auto& c : cases) {
    const double cos_t = std::sqrt(1 - c.unseen * c.unseen);
    const QuantityErrors e = delta_method(info, m, parm, [&](const std::vector<double>& p) {
      return std::vector<double>{p[0] * cos_t + p[1] * c.unseen};
    }, false);
    ASSERT_EQ(e.se.size(), 1u);
    EXPECT_EQ(e.se[0].has_value(), c.has_se) << "unseen " << c.unseen << ": " << e.note[0];
    if (c.has_se) EXPECT_NEAR(*e.se[0], std::sqrt(2.0) * cos_t, 1e-9);
    else EXPECT_EQ(e.note[0], kNotIdentified);
  }
}

}  // namespace
}  // namespace vornfit

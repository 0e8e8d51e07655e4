// The accuracy of each rater by the model: the probability that a case's
// rating by this rater falls in a category whose most probable point (class)
// given that rating alone is the case's own,
//   sum_j max_t w_t p(i, t, j),
// the accuracy of a panel of this one rater (panel_design.h). For located
// classes: the probability of rating a case in the category of its class.
// Where the cases' class probabilities differ (profiles, latent_points.h),
// each case is classified by its own, and the accuracy is the mean of the
// profiles' by their shares.
// Standard errors by the delta method from the fit's information.
// A model of a continuous latent variable describes its raters instead by
// the correlation of their latent impression with the variable; it fills
// RaterAccuracy from that, with `measure` naming it.
#pragma once

#include <Eigen/Dense>
#include <optional>
#include <string>
#include <vector>

#include "model/latent_points.h"

namespace vornfit {

// The measure of a continuous latent variable's rater.
inline constexpr const char* kTraitCorrelation = "trait_correlation";

struct RaterAccuracy {
  int rater = 0;  // from 1
  std::string measure = "accuracy";
  double value = 0;
  std::optional<double> se;
  std::string se_note;
};

// sum_j max_t w_t p(i, t, j) of every rater.
std::vector<double> rater_accuracies(const LatentPoints& x);

struct Membership;
// With covariates of class membership: d accuracy_i / d parm at row i - 1,
// column K - 1, over the engine's vector and the coefficients. Each
// profile's largest w_t p(i, t, j) (the first of equals) moves with the
// rating probability's partials and the class probability's.
Eigen::MatrixXd accuracy_partials(const RatingModel& m, const Membership& b, const std::vector<double>& parm);

struct Information;
// With the analytic partials of each rater's largest w_t p(i, t, j).
std::vector<RaterAccuracy> rater_accuracy(const Information& info, const RatingModel& m, const std::vector<double>& parm,
                                          const std::vector<int>& order);

}  // namespace vornfit

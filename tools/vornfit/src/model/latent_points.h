// The latent continuum of a fitted model as a set of points with weights,
// and each rater's rating probabilities at every point: what the model says
// about raters and panels (their accuracy, their agreement) needs no more.
// A model of located classes gives its classes (canonical order) with their
// probabilities; a continuous latent variable would give its quadrature
// nodes with their weights.
// Where the cases differ in their points' weights (class probabilities by
// covariates, each group's own classes), the points carry each kind of
// case's weights (a profile) with its share of the cases; `weight` is then
// their mean, which is all that a quantity linear in the weights (an
// implied table) needs. Groups whose rater parameters differ put their
// classes side by side as points, a group's profile weighting its own.
#pragma once

#include <cstddef>
#include <vector>

#include "model/rating_model.h"

namespace vornfit {

struct LatentPoints {
  int raters = 0, categories = 0;
  std::vector<double> weight;  // per point, summing to 1
  std::vector<double> prob;    // p(rater, point, category), see p()
  // Empty when every case has `weight`; else per profile its share of the
  // cases (summing to 1) and its weights at [profile * points() + t].
  std::vector<double> share;
  std::vector<double> profile_weight;

  int points() const { return static_cast<int>(weight.size()); }
  int profiles() const { return share.empty() ? 1 : static_cast<int>(share.size()); }
  // The weights of profile v (from 0), points() of them.
  const double* weights_of(int v) const {
    return share.empty() ? weight.data() : &profile_weight[static_cast<size_t>(v) * weight.size()];
  }
  // Rater i (from 1) at point t (from 0) in category j (from 1).
  double p(int i, int t, int j) const { return prob[index(i, t, j)]; }
  double& p(int i, int t, int j) { return prob[index(i, t, j)]; }
  size_t index(int i, int t, int j) const {
    return (static_cast<size_t>(i - 1) * weight.size() + static_cast<size_t>(t)) * static_cast<size_t>(categories) +
           static_cast<size_t>(j - 1);
  }
};

// The classes of the model at `parm`, in `order` (the engine class of each
// canonical class), as points.
LatentPoints class_points(const RatingModel& m, const std::vector<double>& parm, const std::vector<int>& order);

struct Membership;
// The classes of a model whose class probabilities follow covariates, at
// `parm` (the engine's vector, then the coefficients), in the model's
// order: a profile per distinct covariate profile, shared by its cases.
LatentPoints membership_points(const RatingModel& m, const Membership& b, const std::vector<double>& parm);

// The classes of several groups of cases, each group's model at its own
// vector: group after group, each group a profile on its own classes,
// shared by its cases (m.N).
LatentPoints group_points(const std::vector<RatingModel>& groups, const std::vector<std::vector<double>>& parm);

// The joint distribution the model implies for raters a and b (from 1):
// P(a in j, b in k) at [(j - 1) * categories + k - 1].
std::vector<double> implied_pair_table(const LatentPoints& x, int a, int b);

// P(rater i in category j), j = 1..categories at [j - 1].
std::vector<double> implied_margin(const LatentPoints& x, int i);

}  // namespace vornfit

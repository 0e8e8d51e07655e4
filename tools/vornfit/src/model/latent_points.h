// The latent continuum of a fitted model as a set of points with weights,
// and each rater's rating probabilities at every point: what the model says
// about raters and panels (their accuracy, their agreement) needs no more.
// A model of located classes gives its classes (canonical order) with their
// probabilities; a continuous latent variable would give its quadrature
// nodes with their weights.
#pragma once

#include <cstddef>
#include <vector>

#include "model/rating_model.h"

namespace vornfit {

struct LatentPoints {
  int raters = 0, categories = 0;
  std::vector<double> weight;  // per point, summing to 1
  std::vector<double> prob;    // p(rater, point, category), see p()

  int points() const { return static_cast<int>(weight.size()); }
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

// The joint distribution the model implies for raters a and b (from 1):
// P(a in j, b in k) at [(j - 1) * categories + k - 1].
std::vector<double> implied_pair_table(const LatentPoints& x, int a, int b);

// P(rater i in category j), j = 1..categories at [j - 1].
std::vector<double> implied_margin(const LatentPoints& x, int i);

}  // namespace vornfit

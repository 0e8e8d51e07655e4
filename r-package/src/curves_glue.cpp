// plot(which = "curves"): the category probabilities of every rater along
// the latent continuum, by the model's own rating probabilities.
#include <Rcpp.h>

#include "model/rating_model.h"
#include "r_data.h"

// P(category j | theta) of rater i at each engine-scale point theta, as an
// array [point, rater, category]: the fitted parameters with one class at
// every point, so that the rating probabilities of class c are those at
// theta[c].
// [[Rcpp::export]]
Rcpp::NumericVector vorn_curves_cpp(int NITEM, int NCAT, Rcpp::List design, Rcpp::NumericVector parm,
                                    Rcpp::NumericVector theta) {
  const vornfit::Model m = vornr::model_of(design);
  const int points = static_cast<int>(theta.size());
  const vornfit::PatternTable none{NITEM, NCAT, {}, {}};
  vornfit::ModelSwitches at_points = vornfit::switches_of(m);
  at_points.NCLASS = points;
  const vornfit::RatingModel model = vornfit::with_design(vornfit::cases_of(none), at_points);
  std::vector<double> at(theta.begin(), theta.end());
  at.insert(at.end(), static_cast<size_t>(points), 1.0);
  at.insert(at.end(), parm.begin() + 2 * m.classes, parm.end());
  const vornfit::RatingProbabilities r(model, at, false);
  Rcpp::NumericVector p(Rcpp::Dimension(points, NITEM, NCAT));
  for (int c = 1; c <= points; ++c)
    for (int i = 1; i <= NITEM; ++i)
      for (int j = 1; j <= NCAT; ++j) p[(c - 1) + points * ((i - 1) + NITEM * (j - 1))] = r.p(i, c, j);
  return p;
}

// The ratings and models of R's side in the core's terms. R hands over the
// ratings as a matrix of category codes (one row per case, one column per
// rater, 1..NCAT, 0 for a missing rating) with the rater names and the
// category labels, and a model as a list (classes, thresholds,
// equal_error, logistic).
#pragma once

#include <Rcpp.h>

#include <vector>

#include "commands/prepare.h"
#include "model/model.h"
#include "model/rating_model.h"
#include "parallel/parallel_fit.h"

namespace vornr {

// The ratings as vornfit's CSV reading would give them, tabulated, with
// the data file they make. The source in messages is "data".
vornfit::RatingData rating_data(const Rcpp::IntegerMatrix& codes, const Rcpp::CharacterVector& raters,
                                const Rcpp::CharacterVector& levels);

// Throws ToolError for a threshold model it does not know.
vornfit::Model model_of(const Rcpp::List& design);

// The model of a fit of `m` to the data, with the patterns in the order in
// which the fit read them.
vornfit::RatingModel fitted_model(const vornfit::RatingData& d, const vornfit::Model& m);

// The options the R functions share.
struct RunOptions {
  int starts, threads;
  uint64_t seed;
  vornfit::Method method;
};
RunOptions run_options(const Rcpp::List& options);

std::vector<double> doubles(const Rcpp::NumericVector& v);

}  // namespace vornr

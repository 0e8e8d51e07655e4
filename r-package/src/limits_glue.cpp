// The limits that R checks the ratings against: vornfit's own.
#include <Rcpp.h>

#include "base/design_limits.h"

// The largest numbers of raters and categories.
// [[Rcpp::export]]
Rcpp::IntegerVector vorn_limits_cpp() {
  return Rcpp::IntegerVector::create(Rcpp::_["raters"] = vornfit::kMostRaters,
                                     Rcpp::_["categories"] = vornfit::kMostCategories);
}

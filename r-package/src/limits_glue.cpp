// The limits of the program that R checks the ratings against.
#include <Rcpp.h>

#include "state/run_state.h"

// The program's limits on the ratings.
// [[Rcpp::export]]
Rcpp::IntegerVector vorn_limits_cpp() {
  return Rcpp::IntegerVector::create(Rcpp::_["raters"] = vorn::MAXITEM, Rcpp::_["categories"] = vorn::MAXCAT);
}

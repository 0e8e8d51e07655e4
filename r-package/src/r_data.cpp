/*
 * Turns R's matrices and lists into the core's own types before any fitting starts. Ratings are
 * counted into a pattern table, from which the data file is made, and named choices are parsed,
 * with a ToolError for an unknown one.
 */
#include "r_data.h"

#include <string>

#include "base/tool_error.h"

namespace vornr {

vornfit::RatingData rating_data(const Rcpp::IntegerMatrix& codes, const Rcpp::CharacterVector& raters,
                                const Rcpp::CharacterVector& levels) {
  vornfit::RatingData d;
  vornfit::Ratings& r = d.ratings;
  r.file = "data";
  r.raters = Rcpp::as<std::vector<std::string>>(raters);
  r.levels = Rcpp::as<std::vector<std::string>>(levels);
  r.cases = codes.nrow();
  vornfit::PatternCounter counter;
  // One buffer is overwritten for every case, so the counter is given each pattern complete.
  std::vector<int> pattern(static_cast<size_t>(codes.ncol()));
  for (int n = 0; n < codes.nrow(); ++n) {
    for (int i = 0; i < codes.ncol(); ++i) pattern[static_cast<size_t>(i)] = codes(n, i);
    counter.add(pattern);
  }
  // The counter is given up here, so no case can be added afterwards.
  d.table = std::move(counter).table(r.NITEM(), r.NCAT());
  d.data = vornfit::data_file(d.table);
  return d;
}

vornfit::Model model_of(const Rcpp::List& design) {
  const std::string thresholds = Rcpp::as<std::string>(design["thresholds"]);
  const auto t = vornfit::parse_threshold_model(thresholds);
  if (!t) throw vornfit::ToolError("thresholds: " + thresholds + " is not per-rater, bias or identical");
  return {Rcpp::as<int>(design["classes"]), *t, Rcpp::as<bool>(design["equal_error"]),
          Rcpp::as<bool>(design["logistic"])};
}

vornfit::RatingModel fitted_model(const vornfit::RatingData& d, const vornfit::Model& m) {
  // Going through the data file, not straight from the table, gives the patterns the fit's order.
  return vornfit::with_design(vornfit::fit_data(d.table, d.data.KDATA).cases, vornfit::switches_of(m));
}

RunOptions run_options(const Rcpp::List& options) {
  const std::string method = Rcpp::as<std::string>(options["method"]);
  const auto m = vornfit::parse_method(method);
  if (!m) throw vornfit::ToolError("method: " + method + " is not lbfgs or stepit");
  // R has no 64-bit integer, so the seed arrives as a double, exact up to 2^53.
  return {Rcpp::as<int>(options["starts"]), Rcpp::as<int>(options["threads"]),
          static_cast<uint64_t>(Rcpp::as<double>(options["seed"])), *m};
}

std::vector<double> doubles(const Rcpp::NumericVector& v) { return std::vector<double>(v.begin(), v.end()); }

}  // namespace vornr

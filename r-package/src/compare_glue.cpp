// vorn_compare() and the BLRT of anova(): a grid of models fitted to the
// same ratings, and the bootstrap likelihood-ratio test of two fits.
#include <Rcpp.h>

#include "agreement_glue.h"
#include "compare_glue.h"
#include "background.h"
#include "commands/compare.h"
#include "r_data.h"

#include <utility>
#include <vector>

namespace vornr {

// Turns R's ratings, grid strings and option lists into core types, has the core compare the
// models or test one pair of fits on a background thread, and lays the results out as R lists. A
// grid's fitted models pass through rows_of into a table of parallel columns, and the same models
// then give the bias tests. The test of a pair refits neither observed model here: it starts from
// the parameters and LL that R hands in. blrt_options takes replicates and starts from the test's
// own list, but threads, seed and method from the run's options, so both share these.
vornfit::BlrtOptions blrt_options(const Rcpp::List& blrt, const RunOptions& o) {
  return {Rcpp::as<int>(blrt["replicates"]), Rcpp::as<int>(blrt["starts"]), o.threads, o.seed, o.method};
}

// One row per model, ranked as vornfit compare ranks them.
Rcpp::List rows_of(const std::vector<vornfit::ComparedModel>& rows) {
  // Each vector is one column of the table. Every pass of the loop has to push exactly one value
  // to each of them, or the columns would differ in length and their rows no longer belong
  // together.
  Rcpp::CharacterVector model, latent, thresholds, ogive, blrt_failure, flags;
  Rcpp::LogicalVector equal_error, converged;
  Rcpp::IntegerVector classes, parameters, best_start, tier, blrt_replicates;
  Rcpp::NumericVector LL, df, G2, X2, AIC, BIC, aBIC, CAIC, entropy, blrt_p;
  for (const vornfit::ComparedModel& r : rows) {
    const vornfit::FitAnalysis& f = r.fit;
    model.push_back(vornfit::model_name(r.model));
    latent.push_back(r.model.trait ? "trait" : "classes");
    thresholds.push_back(vornfit::threshold_name(r.model.thresholds));
    equal_error.push_back(r.model.equal_error);
    ogive.push_back(r.model.logistic ? "logistic" : "normal");
    // A trait model has no number of classes to report, so it gets NA here, and NA for the entropy
    // below. A 3-class model gives 3.
    classes.push_back(r.model.trait ? NA_INTEGER : r.model.classes);
    LL.push_back(f.check.lik.LL);
    parameters.push_back(f.ic.parameters);
    df.push_back(f.ic.df);
    G2.push_back(f.check.lik.G2);
    X2.push_back(f.check.lik.X2);
    AIC.push_back(f.ic.AIC);
    BIC.push_back(f.ic.BIC);
    aBIC.push_back(f.ic.aBIC);
    CAIC.push_back(f.ic.CAIC);
    entropy.push_back(r.model.trait ? NA_REAL : f.quality.entropy_R2);
    // A model without a BLRT p-value gets NA for both the p-value and the replicates, so a count
    // of replicates stands only beside a p-value. The failure text is passed on in either case.
    blrt_p.push_back(r.blrt_p ? *r.blrt_p : NA_REAL);
    blrt_replicates.push_back(r.blrt_p ? r.blrt_replicates : NA_INTEGER);
    blrt_failure.push_back(r.blrt_failure);
    flags.push_back(vornfit::flag_text(f.check.flags));
    converged.push_back(r.best.converged);
    best_start.push_back(r.best.start);
    tier.push_back(f.check.tier());
  }
  // More columns than Rcpp::List::create takes.
  const std::vector<std::pair<const char*, SEXP>> columns{
      {"model", model}, {"thresholds", thresholds}, {"equal_error", equal_error}, {"ogive", ogive},
      {"classes", classes}, {"LL", LL}, {"parameters", parameters}, {"df", df}, {"G2", G2}, {"X2", X2},
      {"AIC", AIC}, {"BIC", BIC}, {"aBIC", aBIC}, {"CAIC", CAIC}, {"entropy_R2", entropy}, {"BLRT_p", blrt_p},
      {"BLRT_replicates", blrt_replicates}, {"BLRT_failure", blrt_failure}, {"flags", flags}, {"converged", converged},
      {"best_start", best_start}, {"tier", tier}, {"latent", latent}};
  // The table above holds bare SEXPs, which the named column vectors keep protected until they are
  // stored in this list. As push_back gives a vector a new SEXP, the table may be built only after
  // the last row has been pushed.
  Rcpp::List list(columns.size());
  Rcpp::CharacterVector names(columns.size());
  for (size_t k = 0; k < columns.size(); ++k) {
    list[k] = columns[k].second;
    names[k] = columns[k].first;
  }
  list.attr("names") = names;
  return list;
}

}  // namespace vornr

// grid: the classes, threshold models, errors, ogives and latent structures
// as vornfit compare's options take them ("1,2,3", "per-rater,bias", "free",
// "normal", "classes,trait").
// [[Rcpp::export]]
Rcpp::List vorn_compare_cpp(Rcpp::IntegerMatrix codes, Rcpp::CharacterVector raters, Rcpp::CharacterVector levels,
                            Rcpp::CharacterVector grid, Rcpp::List options, Rcpp::List blrt, SEXP report) {
  const vornfit::RatingData d = vornr::rating_data(codes, raters, levels);
  const vornr::RunOptions o = vornr::run_options(options);
  vornfit::CompareOptions c;
  // The five strings are told apart by position alone: classes, threshold models, errors, ogives,
  // then latent structures. The first four make the grid, and with_latent then applies the fifth
  // to it.
  c.grid = vornfit::with_latent(vornfit::parse_grid(Rcpp::as<std::string>(grid[0]), Rcpp::as<std::string>(grid[1]),
                                                   Rcpp::as<std::string>(grid[2]), Rcpp::as<std::string>(grid[3])),
                                Rcpp::as<std::string>(grid[4]));
  c.fit = {o.starts, o.threads, o.seed, o.method};
  c.blrt = vornr::blrt_options(blrt, o);
  vornfit::Comparison result;
  // Everything the work reads was converted before the thread starts, and d, c and result outlive
  // it. A failed comparison is rethrown here, before any list is built.
  vornr::run_in_background([&](const vornfit::Progress& p) { result = vornfit::compare_models(d, c, p); }, report);
  // The bias tests are derived from the models already fitted, so they are worked out on the
  // calling thread once the grid is complete.
  return Rcpp::List::create(Rcpp::_["rows"] = vornr::rows_of(result.rows), Rcpp::_["notes"] = result.notes,
                            Rcpp::_["bias_tests"] = vornr::bias_tests_of(vornfit::bias_tests(result.rows)));
}

// The BLRT of the fit `null` (C - 1 classes) against `alternative` (C
// classes of the same kind); each a list of its design, parm and LL.
// [[Rcpp::export]]
Rcpp::List vorn_blrt_cpp(Rcpp::IntegerMatrix codes, Rcpp::CharacterVector raters, Rcpp::CharacterVector levels,
                         Rcpp::List null, Rcpp::List alternative, Rcpp::List options, Rcpp::List blrt, SEXP report) {
  const vornfit::RatingData d = vornr::rating_data(codes, raters, levels);
  const vornr::RunOptions o = vornr::run_options(options);
  const vornfit::Model m0 = vornr::model_of(null["design"]), m1 = vornr::model_of(alternative["design"]);
  // The values follow the order of BlrtStep's members. The two LL are both plain doubles, null
  // first, and so are the two controls of one type: swapping either pair would still compile but
  // turn the test around.
  const vornfit::BlrtStep step{vornr::fitted_model(d, m0),
                               vornr::doubles(null["parm"]),
                               Rcpp::as<double>(null["LL"]),
                               Rcpp::as<double>(alternative["LL"]),
                               vornfit::prepared_control(m0, d.table, d.data.KDATA, "data", ""),
                               vornfit::prepared_control(m1, d.table, d.data.KDATA, "data", "")};
  std::vector<vornfit::BlrtResult> r;
  vornr::run_in_background([&](const vornfit::Progress& p) { r = vornfit::blrt({step}, vornr::blrt_options(blrt, o), p); },
                           report);
  if (!r[0].failure.empty()) Rcpp::stop(r[0].failure);  // one step: its failure is the test's
  return Rcpp::List::create(Rcpp::_["observed"] = r[0].observed, Rcpp::_["p"] = r[0].p);
}

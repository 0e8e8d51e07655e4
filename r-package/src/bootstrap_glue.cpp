// vorn_bootstrap(): the parametric bootstrap of a fit.
#include <Rcpp.h>

#include "background.h"
#include "inference/bootstrap.h"
#include "r_data.h"

// fit: the design, parm, G2 and X2 of the fit; replicates are drawn from it
// in the data form its data have, as vornfit bootstrap draws them.
// [[Rcpp::export]]
Rcpp::List vorn_bootstrap_cpp(Rcpp::IntegerMatrix codes, Rcpp::CharacterVector raters, Rcpp::CharacterVector levels,
                              Rcpp::List fit, Rcpp::List options, SEXP report) {
  const vornfit::RatingData d = vornr::rating_data(codes, raters, levels);
  const vornr::RunOptions o = vornr::run_options(options);
  const vornfit::Model m = vornr::model_of(fit["design"]);
  const vornfit::BootstrapOptions b{Rcpp::as<int>(options["replicates"]), o.starts, o.threads, o.seed, o.method};
  vornfit::check_bootstrap_options(b);
  // prepared_control works on the table of the observed ratings, before the thread starts. The
  // work below holds it by reference, which is sound because run_in_background joins its thread
  // before it returns or throws.
  const vornfit::ControlFile fitted = vornfit::prepared_control(m, d.table, d.data.KDATA, "data", "");
  const std::vector<double> parm = vornr::doubles(fit["parm"]);
  vornfit::BootstrapRun run;
  // The work touches core types only, as R may not be called on its thread. It fills run there,
  // and run is read only after this call has returned; an interrupt or a failed bootstrap throws
  // from here, so the summary never sees a half-filled run.
  vornr::run_in_background(
      [&](const vornfit::Progress& p) { run = vornfit::run_bootstrap(fitted, vornr::fitted_model(d, m), parm, b, p); },
      report);
  // The observed G2 and X2 are taken from the fit's list, not computed again, so fit must hold the
  // statistics of the same data and parm.
  const vornfit::BootstrapSummary s =
      vornfit::summarise(run.rows, Rcpp::as<double>(fit["G2"]), Rcpp::as<double>(fit["X2"]));
  Rcpp::NumericVector sd, lower, upper;
  for (const vornfit::Spread& e : s.estimates) {
    sd.push_back(e.sd);
    lower.push_back(e.lower);
    upper.push_back(e.upper);
  }
  // One row per replicate and one column per summarised estimate, in the same order as sd, lower
  // and upper. No replicate may hold more estimates than the summary has, since the inner loop
  // below runs to the length of the replicate's own row.
  Rcpp::NumericMatrix estimates(run.rows.size(), s.estimates.size());
  Rcpp::NumericVector LL, G2, X2;
  Rcpp::CharacterVector flags;
  for (size_t r = 0; r < run.rows.size(); ++r) {
    const vornfit::ReplicateRow& row = run.rows[r];
    LL.push_back(row.LL);
    G2.push_back(row.G2);
    X2.push_back(row.X2);
    flags.push_back(vornfit::flag_text(row.flags));
    for (size_t k = 0; k < row.estimates.size(); ++k) estimates(r, k) = row.estimates[k];
  }
  return Rcpp::List::create(
      Rcpp::_["p_G2"] = s.p_G2, Rcpp::_["p_X2"] = s.p_X2,
      Rcpp::_["counts"] = Rcpp::IntegerVector::create(Rcpp::_["proper"] = s.proper, Rcpp::_["flagged"] = s.flagged,
                                                      Rcpp::_["not_converged"] = s.not_converged,
                                                      Rcpp::_["degenerate"] = s.degenerate),
      Rcpp::_["sd"] = sd, Rcpp::_["lower"] = lower, Rcpp::_["upper"] = upper,
      Rcpp::_["replicates"] = Rcpp::List::create(Rcpp::_["LL"] = LL, Rcpp::_["G2"] = G2, Rcpp::_["X2"] = X2,
                                                 Rcpp::_["flags"] = flags),
      Rcpp::_["estimates"] = estimates);
}

// vorn(latent = "trait"): the latent trait model fitted from many starts,
// as a list for the R side.
#include <Rcpp.h>

#include "agreement_glue.h"
#include "background.h"
#include "inference/trait_agreement.h"
#include "inference/trait_fit.h"
#include "r_data.h"

// design: as vorn()'s (its classes ignored).
// [[Rcpp::export]]
Rcpp::List vorn_trait_cpp(Rcpp::IntegerMatrix codes, Rcpp::CharacterVector raters, Rcpp::CharacterVector levels,
                          Rcpp::List design, Rcpp::List options, SEXP report) {
  const vornfit::RatingData d = vornr::rating_data(codes, raters, levels);
  const vornr::RunOptions o = vornr::run_options(options);
  vornfit::Model m = vornr::model_of(design);
  // A trait model has no classes of its own, so whatever count the design list carries is
  // overwritten before the fit.
  m.classes = 0;
  m.trait = true;
  vornfit::TraitFit f;
  // The method is fixed to lbfgs whatever the options say, though run_options still rejects an
  // unknown name. Progress is not passed on to the fit.
  vornr::run_in_background(
      [&](const vornfit::Progress&) { f = vornfit::fit_trait(m, d.table, {o.starts, o.threads, o.seed, vornfit::Method::lbfgs}); },
      report);
  const std::vector<std::string> names = Rcpp::as<std::vector<std::string>>(raters);
  // Filled in after the fit, and needed by add_agreement at the end.
  f.fit.accuracy = vornfit::trait_accuracy(f.design, f.fit);
  const vornfit::FitAgreement agreement = vornfit::trait_agreement(f.design, f.best.parm, {}, o.threads);
  Rcpp::CharacterVector quantity, block, rater, note;
  Rcpp::IntegerVector category;
  Rcpp::NumericVector estimate, se;
  // Each estimate adds one entry to all seven columns, which keeps them aligned as a table.
  for (const vornfit::ReportedEstimate& e : f.fit.estimates) {
    quantity.push_back(vornfit::quantity_name(e.quantity, names));
    block.push_back(e.quantity.block);
    // Sets count from 1 and the names from 0, so set 2 takes names[1]. An estimate that belongs to
    // no single rater has set 0 and gets NA; category works the same way.
    rater.push_back(e.quantity.set > 0 ? Rcpp::String(names[static_cast<size_t>(e.quantity.set - 1)]) : Rcpp::String(NA_STRING));
    category.push_back(e.quantity.category > 0 ? e.quantity.category : NA_INTEGER);
    estimate.push_back(e.estimate);
    // The standard error is optional: an absent one becomes NA, and the note is passed along in
    // either case.
    se.push_back(e.se ? *e.se : NA_REAL);
    note.push_back(e.se_note);
  }
  const vornfit::RatingModel& dm = f.design;
  Rcpp::IntegerMatrix patterns(dm.patterns.size(), dm.NITEM);
  Rcpp::NumericVector eap, sd;
  // Scores are read by pattern index, so f.scores must run parallel to dm.patterns. A rating of 0
  // is a missing one and becomes NA.
  for (size_t p = 0; p < dm.patterns.size(); ++p) {
    for (int i = 0; i < dm.NITEM; ++i) {
      const int j = dm.patterns[p][static_cast<size_t>(i)];
      patterns(p, i) = j > 0 ? j : NA_INTEGER;
    }
    eap.push_back(f.scores[p].eap);
    sd.push_back(f.scores[p].sd);
  }
  const vornfit::FitAnalysis& a = f.fit;
  // The design treats each quadrature node as a class, which is why NCLASS is reported as the
  // number of nodes. The parameters go through trait_parameters first, not out as the optimizer
  // holds them.
  Rcpp::List out = Rcpp::List::create(
      Rcpp::_["LL"] = a.check.lik.LL, Rcpp::_["G2"] = a.check.lik.G2, Rcpp::_["parameters"] = a.ic.parameters,
      Rcpp::_["df"] = a.ic.df, Rcpp::_["AIC"] = a.ic.AIC, Rcpp::_["BIC"] = a.ic.BIC,
      Rcpp::_["flags"] = vornfit::flag_text(a.check.flags), Rcpp::_["converged"] = f.best.converged,
      Rcpp::_["best_start"] = f.best.start, Rcpp::_["N"] = dm.N, Rcpp::_["nodes"] = dm.NCLASS,
      Rcpp::_["estimates"] = Rcpp::List::create(Rcpp::_["quantity"] = quantity, Rcpp::_["block"] = block,
                                                Rcpp::_["rater"] = rater, Rcpp::_["category"] = category,
                                                Rcpp::_["estimate"] = estimate, Rcpp::_["se"] = se,
                                                Rcpp::_["se_note"] = note),
      Rcpp::_["patterns"] = Rcpp::List::create(Rcpp::_["patterns"] = patterns, Rcpp::_["observed"] = dm.freq,
                                               Rcpp::_["eap"] = eap, Rcpp::_["sd"] = sd),
      Rcpp::_["parm"] = vornfit::trait_parameters(dm, f.best.parm));
  vornr::add_agreement(out, f.fit.accuracy, agreement, names);
  return out;
}

// The panel design of a trait fit with the chosen raters `chosen` (from 1,
// in order) at its own parameters `parm`.
// [[Rcpp::export]]
Rcpp::List vorn_trait_panel_cpp(int NITEM, int NCAT, Rcpp::List design, Rcpp::NumericVector parm,
                                Rcpp::IntegerVector chosen, Rcpp::CharacterVector raters) {
  vornfit::Model m = vornr::model_of(design);
  m.classes = 0;
  m.trait = true;
  // One rule serves both the design and the parameters below, since the nodes of the two must
  // match.
  const vornfit::QuadratureRule rule = vornfit::trait_rule();
  // No patterns are needed: the panel depends on the model's dimensions and parameters, not on
  // observed cases.
  const vornfit::RatingModel at_nodes = vornfit::trait_design(vornfit::cases_of({NITEM, NCAT, {}, {}}), m, rule);
  return vornr::panel_of(vornfit::trait_panel(at_nodes, vornfit::at_nodes(rule, vornr::doubles(parm)),
                                              std::vector<int>(chosen.begin(), chosen.end())),
                         Rcpp::as<std::vector<std::string>>(raters));
}

// vorn(): one model fitted from many starts, and the classification of
// cases by a fit, as lists for the R side.
#include <Rcpp.h>

#include <cmath>

#include "agreement_glue.h"
#include "background.h"
#include "commands/fit_command.h"
#include "inference/standard_errors.h"
#include "model/pattern_class.h"
#include "r_data.h"

namespace vornr {
namespace {

// Fits one model from many starts, or classifies cases by parameters already fitted, and lays the
// results out as named R lists. For a fit, the input becomes core types, the fit runs on a
// background thread, and fit_list then collects its scalars and calls one helper per table. The
// helpers push one value per row to each column they return, which keeps a table's columns equally
// long. Values that the core leaves absent become NA; optional_values does so by starting from NA
// and filling in what is present. Classification needs no fit and runs directly on the calling
// thread.
Rcpp::NumericVector optional_values(const std::vector<std::optional<double>>& v) {
  Rcpp::NumericVector out(v.size(), NA_REAL);
  for (size_t k = 0; k < v.size(); ++k)
    if (v[k]) out[k] = *v[k];
  return out;
}

// Canonical estimates, one row per reported quantity.
Rcpp::List estimates_of(const vornfit::FitAnalysis& f, const std::vector<std::string>& raters) {
  Rcpp::CharacterVector name, block, rater, note;
  Rcpp::IntegerVector cls, category, parameter;
  Rcpp::NumericVector estimate, engine;
  // The errors stay optional until the list is built, so that an absent one becomes NA in
  // optional_values and is not mistaken for an error of zero.
  std::vector<std::optional<double>> se;
  for (const vornfit::ReportedEstimate& e : f.estimates) {
    const vornfit::Quantity& q = e.quantity;
    name.push_back(vornfit::quantity_name(q, raters));
    block.push_back(q.block);
    // Class, rater set and category count from 1, and a value of 0 means that the quantity has
    // none, which R sees as NA. With set = 2 the rater is raters[1]; with set = 0 no name is
    // looked up.
    cls.push_back(q.cls > 0 ? q.cls : NA_INTEGER);
    // Both arms are made Rcpp::String because the conditional needs one type, and NA_STRING on its
    // own is a SEXP.
    rater.push_back(q.set > 0 ? Rcpp::String(raters[static_cast<size_t>(q.set - 1)]) : Rcpp::String(NA_STRING));
    category.push_back(q.category > 0 ? q.category : NA_INTEGER);
    estimate.push_back(e.estimate);
    se.push_back(e.se);
    note.push_back(e.se_note);
    engine.push_back(e.engine_estimate);
    parameter.push_back(e.parameter);
  }
  return Rcpp::List::create(Rcpp::_["quantity"] = name, Rcpp::_["block"] = block, Rcpp::_["class"] = cls,
                            Rcpp::_["rater"] = rater, Rcpp::_["category"] = category,
                            Rcpp::_["estimate"] = estimate, Rcpp::_["se"] = optional_values(se),
                            Rcpp::_["se_note"] = note, Rcpp::_["engine_estimate"] = engine,
                            Rcpp::_["parameter"] = parameter);
}

// The covariance of the estimates as a Q by Q matrix, its rows and columns in the order of the
// estimates table. When the fit holds no covariance the loop does not run and the whole matrix
// stays NA. A covariance that is present must have at most Q rows, each with at least Q values.
Rcpp::NumericMatrix covariance_of(const vornfit::ChosenFit& f) {
  const size_t Q = f.fit.estimates.size();
  Rcpp::NumericMatrix cov(Q, Q);
  // A new NumericMatrix is filled with zeros, which would read as known covariances of zero.
  std::fill(cov.begin(), cov.end(), NA_REAL);
  for (size_t k = 0; k < f.fit.covariance.size(); ++k)
    for (size_t l = 0; l < Q; ++l) cov(k, l) = f.fit.covariance[k][l];
  return cov;
}

// The observed patterns (NA for a missing rating) with their observed and
// expected frequencies: N_g P, N_g the cases of the pattern's missingness
// pattern, as the likelihood has them.
Rcpp::List patterns_of(const vornfit::ChosenFit& f) {
  const vornfit::RatingModel& m = f.model;
  const vornfit::RatingProbabilities r(m, f.chosen.parm, false);
  // The totals are indexed by pattern, not by missingness pattern, so totals[p] is already the N_g
  // that belongs to pattern p.
  const std::vector<double> totals = m.missingness_totals();
  Rcpp::IntegerMatrix patterns(m.patterns.size(), m.NITEM);
  Rcpp::NumericVector expected;
  for (size_t p = 0; p < m.patterns.size(); ++p) {
    for (int i = 0; i < m.NITEM; ++i) {
      const int j = m.patterns[p][static_cast<size_t>(i)];
      patterns(p, i) = j > 0 ? j : NA_INTEGER;
    }
    // With 40 cases in the pattern's missingness group and a pattern probability of 0.25, the
    // expected frequency is 40 * 0.25 = 10. The pattern is passed with its zeros for missing
    // ratings, not with the NA written for R.
    expected.push_back(totals[p] * r.pattern_probability(m.patterns[p].data()));
  }
  return Rcpp::List::create(Rcpp::_["patterns"] = patterns, Rcpp::_["observed"] = m.freq,
                            Rcpp::_["expected"] = expected);
}

// One row per start, in the order in which the run holds its results. The start's number is read
// from the result itself, as its position in the vector need not be the same.
Rcpp::List starts_of(const std::vector<vornfit::StartFit>& results) {
  Rcpp::IntegerVector start, evaluations;
  Rcpp::NumericVector LL, G2, seconds;
  Rcpp::LogicalVector converged;
  Rcpp::CharacterVector flags;
  for (const vornfit::StartFit& r : results) {
    start.push_back(r.start);
    LL.push_back(r.check.lik.LL);
    G2.push_back(r.check.lik.G2);
    converged.push_back(r.converged);
    evaluations.push_back(r.evaluations);
    flags.push_back(vornfit::flag_text(r.check.flags));
  }
  return Rcpp::List::create(Rcpp::_["start"] = start, Rcpp::_["LL"] = LL, Rcpp::_["G2"] = G2,
                            Rcpp::_["converged"] = converged, Rcpp::_["evaluations"] = evaluations,
                            Rcpp::_["flags"] = flags);
}

// One row per pair of raters. The pair holds rater numbers from 1, so a pair of 1 and 3 is named
// by raters[0] and raters[2].
Rcpp::List pair_residuals_of(const std::vector<vornfit::PairResidual>& residuals,
                             const std::vector<std::string>& raters) {
  Rcpp::CharacterVector a, b;
  Rcpp::NumericVector X2, ratio;
  Rcpp::IntegerVector df;
  for (const vornfit::PairResidual& r : residuals) {
    a.push_back(raters[static_cast<size_t>(r.a - 1)]);
    b.push_back(raters[static_cast<size_t>(r.b - 1)]);
    X2.push_back(r.X2);
    df.push_back(r.df);
    ratio.push_back(r.ratio());
  }
  return Rcpp::List::create(Rcpp::_["rater_a"] = a, Rcpp::_["rater_b"] = b, Rcpp::_["X2"] = X2,
                            Rcpp::_["df"] = df, Rcpp::_["ratio"] = ratio);
}

// p(rater, class, category) of every rater, canonical class and category,
// with its standard error.
Rcpp::List responses_of(const std::vector<vornfit::ResponseProbability>& responses,
                        const std::vector<std::string>& raters, const std::vector<std::string>& levels) {
  Rcpp::CharacterVector rater, level, note;
  Rcpp::IntegerVector cls;
  Rcpp::NumericVector probability;
  std::vector<std::optional<double>> se;
  for (const vornfit::ResponseProbability& p : responses) {
    rater.push_back(raters[static_cast<size_t>(p.rater - 1)]);
    cls.push_back(p.cls);
    // Categories count from 1 too: category 3 takes its label from levels[2]. levels must
    // therefore be in the order of the canonical categories.
    level.push_back(levels[static_cast<size_t>(p.category - 1)]);
    probability.push_back(p.probability);
    se.push_back(p.se);
    note.push_back(p.se_note);
  }
  return Rcpp::List::create(Rcpp::_["rater"] = rater, Rcpp::_["class"] = cls, Rcpp::_["level"] = level,
                            Rcpp::_["probability"] = probability, Rcpp::_["se"] = optional_values(se),
                            Rcpp::_["se_note"] = note);
}

// NaN (a class no case is assigned to) as R's NA.
Rcpp::NumericVector na_for_nan(const std::vector<double>& v) {
  Rcpp::NumericVector out(v.begin(), v.end());
  for (R_xlen_t k = 0; k < out.size(); ++k)
    if (std::isnan(out[k])) out[k] = NA_REAL;
  return out;
}

// Only the average posteriors can need the change from NaN to NA; the other values go to R as the
// core holds them.
Rcpp::List quality_of(const vornfit::ClassificationQuality& q) {
  return Rcpp::List::create(Rcpp::_["entropy_R2"] = q.entropy_R2, Rcpp::_["average_posterior"] = na_for_nan(q.average_posterior),
                            Rcpp::_["assigned"] = q.assigned, Rcpp::_["misclassified"] = q.misclassified);
}

// Gathers a finished fit into the list that R receives; its elements appear in the order they are
// assigned here. The run must have a winner, since winner[0] is read without a check.
Rcpp::List fit_list(const vornfit::ChosenFit& f, const std::vector<std::string>& raters,
                    const std::vector<std::string>& levels) {
  const vornfit::FitAnalysis& fit = f.fit;
  const vornfit::Likelihood& lik = fit.check.lik;
  const vornfit::InformationCriteria& ic = fit.ic;
  Rcpp::List out;
  out["LL"] = lik.LL;
  out["G2"] = lik.G2;
  out["X2"] = lik.X2;
  out["parameters"] = ic.parameters;
  out["df"] = ic.df;
  out["AIC"] = ic.AIC;
  out["BIC"] = ic.BIC;
  out["aBIC"] = ic.aBIC;
  out["CAIC"] = ic.CAIC;
  out["N"] = f.model.N;
  out["converged"] = f.chosen.converged;
  out["flags"] = fit.check.flags;
  out["tier"] = fit.check.tier();
  out["boundary_note"] = vornfit::boundary_note(fit, raters, levels);
  // winner[0] is a position in the results, not a start number, so the number is looked up in the
  // result at that position.
  out["best_start"] = f.run.results[static_cast<size_t>(f.run.winner[0])].start;
  out["order"] = fit.order;
  out["parm"] = f.chosen.parm;
  out["estimates"] = estimates_of(fit, raters);
  // The rows of vcov match those of the estimates just above, since both follow fit.estimates.
  out["vcov"] = covariance_of(f);
  out["patterns"] = patterns_of(f);
  out["responses"] = responses_of(fit.responses, raters, levels);
  out["pair_residuals"] = pair_residuals_of(fit.residuals, raters);
  out["quality"] = quality_of(fit.quality);
  // Agreement is worked out here from the chosen parameters, after the background run has ended,
  // with the thread count the fit used. add_agreement writes its elements straight into out.
  add_agreement(out, fit.accuracy, vornfit::fit_agreement(f.model, f.chosen.parm, fit, {}, f.threads), raters);
  out["starts"] = starts_of(f.run.results);
  out["threads"] = f.threads;
  out["seconds"] = f.seconds;
  return out;
}

}  // namespace
}  // namespace vornr

// [[Rcpp::export]]
Rcpp::List vorn_fit_cpp(Rcpp::IntegerMatrix codes, Rcpp::CharacterVector raters, Rcpp::CharacterVector levels,
                        Rcpp::List design, Rcpp::List options, SEXP report) {
  const vornfit::RatingData d = vornr::rating_data(codes, raters, levels);
  const vornfit::Model m = vornr::model_of(design);
  const vornr::RunOptions o = vornr::run_options(options);
  vornfit::ChosenFit f;
  // f is filled on the worker thread and read only after the call has returned, which it does only
  // when the fit succeeded.
  vornr::run_in_background(
      [&](const vornfit::Progress& p) { f = vornfit::fit_patterns(m, d.table, {o.starts, o.threads, o.seed, o.method}, p); },
      report);
  Rcpp::List out = vornr::fit_list(f, d.ratings.raters, d.ratings.levels);
  out["model"] = vornfit::model_name(m);
  return out;
}

// The posterior, modal class and score of every row of `codes` (0 for a
// missing rating) at the fitted parameters.
// [[Rcpp::export]]
Rcpp::List vorn_classify_cpp(Rcpp::IntegerMatrix codes, int NCAT, Rcpp::List design, Rcpp::NumericVector parm,
                             Rcpp::IntegerVector order, Rcpp::NumericVector locations) {
  const vornfit::Model m = vornr::model_of(design);
  // The table has no patterns: only the number of raters and categories is needed to give the
  // model its shape. The cases to classify come from codes, one at a time.
  vornfit::PatternTable none{codes.ncol(), NCAT, {}, {}};
  const vornfit::RatingModel model = vornfit::with_design(vornfit::cases_of(none), vornfit::switches_of(m));
  const vornfit::RatingProbabilities r(model, vornr::doubles(parm), false);
  // order and locations must come from the same fit as parm, because they are used together to
  // classify each pattern.
  const std::vector<int> canonical(order.begin(), order.end());
  const std::vector<double> where = vornr::doubles(locations);
  Rcpp::IntegerVector cls(codes.nrow());
  Rcpp::NumericVector probability(codes.nrow()), score(codes.nrow());
  Rcpp::NumericMatrix posterior(codes.nrow(), m.classes);
  // One buffer serves all rows; each pass overwrites every entry, so nothing of the previous case
  // remains.
  std::vector<int> pattern(static_cast<size_t>(codes.ncol()));
  for (int n = 0; n < codes.nrow(); ++n) {
    // R stores a matrix by columns, so a case's ratings are not adjacent in memory and have to be
    // gathered before a pointer to them can be passed.
    for (int i = 0; i < codes.ncol(); ++i) pattern[static_cast<size_t>(i)] = codes(n, i);
    const vornfit::PatternClass pc = vornfit::classify_pattern(r, pattern.data(), canonical, where);
    // A class of 0 means that the case was not assigned; it becomes NA, and so does the case's
    // whole row of posteriors, without reading pc.posterior. Probability and score are passed on
    // as they come.
    cls[n] = pc.cls > 0 ? pc.cls : NA_INTEGER;
    probability[n] = pc.probability;
    score[n] = pc.score;
    for (int c = 0; c < m.classes; ++c) posterior(n, c) = pc.cls > 0 ? pc.posterior[static_cast<size_t>(c)] : NA_REAL;
  }
  return Rcpp::List::create(Rcpp::_["class"] = cls, Rcpp::_["probability"] = probability, Rcpp::_["score"] = score,
                            Rcpp::_["posterior"] = posterior);
}

// vorn() with a formula of covariates: the model whose class membership
// follows them, fitted in one step, and each case classified by its own
// class probabilities, as lists for the R side.
#include <Rcpp.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "agreement_glue.h"
#include "background.h"
#include "base/tool_error.h"
#include "estimation/prepared_control.h"
#include "inference/membership_fit.h"
#include "inference/profile_agreement.h"
#include "model/covariate_rows.h"
#include "model/latent_points.h"
#include "model/model.h"
#include "model/rating_model.h"
#include "r_data.h"

namespace vornr {
namespace {

// R tells NA from NaN, so a figure that could not be computed is passed on as NA. Infinities and
// ordinary numbers go through unchanged.
double na_for_nan(double v) { return std::isnan(v) ? NA_REAL : v; }

// Every intercept and coefficient: its class (multinomial) or threshold
// (ordinal), covariate (NA for an intercept), estimate, se, odds ratio.
Rcpp::List terms_of(const vornfit::MembershipFit& f) {
  // The columns below grow in step, one push to each per row, so that they stay equally long.
  // Intercepts come first, then the coefficients.
  const vornfit::Membership& b = f.membership;
  const vornfit::MembershipEstimates& e = f.estimates;
  const bool ordinal = b.form == vornfit::MembershipForm::ordinal;
  const size_t P = b.covariates();
  Rcpp::CharacterVector term, covariate;
  Rcpp::IntegerVector cls;
  Rcpp::NumericVector estimate, se, odds, odds_se;
  // Multinomial rows begin at class 2, so class 1 has none: k = 0 gives "class 2 intercept" with
  // class 2. Ordinal rows are the cuts between neighbouring classes: k = 0 gives "threshold 1|2"
  // with class 1, the lower of the two.
  for (size_t k = 0; k < e.intercept.size(); ++k) {
    term.push_back(ordinal ? "threshold " + std::to_string(k + 1) + "|" + std::to_string(k + 2)
                           : "class " + std::to_string(k + 2) + " intercept");
    cls.push_back(static_cast<int>(k) + (ordinal ? 1 : 2));
    covariate.push_back(NA_STRING);
    estimate.push_back(e.intercept[k]);
    se.push_back(na_for_nan(e.intercept_se[k]));
    // An odds ratio belongs to a covariate, so intercept rows hold NA in both odds columns and
    // keep the columns aligned.
    odds.push_back(NA_REAL);
    odds_se.push_back(NA_REAL);
  }
  // The coefficients lie class by class, P to a class. With P = 3, k = 4 is the second covariate
  // (4 % 3 = 1) of class 3 (4 / 3 + 2).
  for (size_t k = 0; k < e.coefficient.size(); ++k) {
    const std::string name = b.names[k % P];
    term.push_back(ordinal ? name : "class " + std::to_string(k / P + 2) + " " + name);
    // An ordinal coefficient is not tied to one class, hence NA and a term that is the bare
    // covariate name.
    cls.push_back(ordinal ? NA_INTEGER : static_cast<int>(k / P) + 2);
    covariate.push_back(name);
    estimate.push_back(e.coefficient[k]);
    se.push_back(na_for_nan(e.se[k]));
    odds.push_back(std::exp(e.coefficient[k]));
    // The delta method: the derivative of exp(b) is exp(b), so the standard error is scaled by the
    // odds ratio. An estimate of 0.5 with se 0.2 gives an odds ratio of about 1.649 with se 0.330.
    // A NaN se stays NaN through the product and so becomes NA.
    odds_se.push_back(na_for_nan(std::exp(e.coefficient[k]) * e.se[k]));
  }
  return Rcpp::List::create(Rcpp::_["term"] = term, Rcpp::_["class"] = cls, Rcpp::_["covariate"] = covariate,
                            Rcpp::_["estimate"] = estimate, Rcpp::_["se"] = se, Rcpp::_["odds_ratio"] = odds,
                            Rcpp::_["odds_ratio_se"] = odds_se);
}

// One row per test in f.wald, in its order. A statistic or p value that is NaN turns into NA,
// while the degrees of freedom are passed on as they are.
Rcpp::List wald_of(const vornfit::MembershipFit& f) {
  Rcpp::CharacterVector covariate;
  Rcpp::NumericVector statistic, p;
  Rcpp::IntegerVector df;
  for (const vornfit::WaldTest& t : f.wald) {
    covariate.push_back(t.covariate);
    statistic.push_back(na_for_nan(t.statistic));
    df.push_back(t.df);
    p.push_back(na_for_nan(t.p));
  }
  return Rcpp::List::create(Rcpp::_["covariate"] = covariate, Rcpp::_["chi_square"] = statistic, Rcpp::_["df"] = df,
                            Rcpp::_["p"] = p);
}

// The covariance of the coefficients (NA where there is none).
Rcpp::NumericMatrix coefficient_vcov(const vornfit::MembershipFit& f) {
  // Parameters are numbered from 1 and the coefficients follow the model's own NPARM: with NPARM =
  // 10 and Q = 2 they are numbers 11 and 12.
  const int first = f.model.NPARM + 1, Q = f.membership.coefficients(f.model.NCLASS);
  Rcpp::NumericMatrix V(Q, Q);
  // Rcpp fills a new matrix with zeros, which would read as real covariances. Starting from NA
  // lets the early return and the pairs skipped below leave the right value behind.
  std::fill(V.begin(), V.end(), NA_REAL);
  if (!f.info.unavailable.empty()) return V;
  // The covariance matrix has rows for the free parameters only, so a parameter number must be
  // turned into its place among them. With free = {1, 2, 5}, parameter 5 is at 2 and parameter 4
  // gives -1.
  auto at = [&](int K) {
    const auto it = std::find(f.info.free.begin(), f.info.free.end(), K);
    return it == f.info.free.end() ? -1 : static_cast<int>(it - f.info.free.begin());
  };
  // A pair is filled only if both of its coefficients are free. One that is not keeps NA across
  // its whole row and column.
  for (int a = 0; a < Q; ++a)
    for (int b = 0; b < Q; ++b)
      if (at(first + a) >= 0 && at(first + b) >= 0) V(a, b) = f.info.covariance(at(first + a), at(first + b));
  return V;
}

// Case n is row n of `patterns` and of `covariates`, so the two must be in the same order. The
// result keeps that order, with one matrix column per class. It serves both a fresh fit and one
// put together from stored parameters.
Rcpp::List cases_of(const vornfit::MembershipFit& f, const std::vector<std::vector<int>>& patterns,
                    const std::vector<std::vector<double>>& covariates) {
  const std::vector<vornfit::CaseMembership> cases = vornfit::classify_by_covariates(f, patterns, covariates);
  const int C = f.model.NCLASS;
  Rcpp::NumericMatrix prior(static_cast<int>(cases.size()), C), posterior(static_cast<int>(cases.size()), C);
  Rcpp::IntegerVector cls;
  Rcpp::NumericVector score;
  for (size_t n = 0; n < cases.size(); ++n) {
    for (int c = 0; c < C; ++c) {
      prior(static_cast<int>(n), c) = cases[n].prior[static_cast<size_t>(c)];
      posterior(static_cast<int>(n), c) = cases[n].cls.posterior[static_cast<size_t>(c)];
    }
    // Classes count from 1, so a value of 0 or below means that no class was assigned and is
    // handed to R as NA.
    cls.push_back(cases[n].cls.cls > 0 ? cases[n].cls.cls : NA_INTEGER);
    score.push_back(cases[n].cls.score);
  }
  return Rcpp::List::create(Rcpp::_["prior"] = prior, Rcpp::_["posterior"] = posterior, Rcpp::_["class"] = cls,
                            Rcpp::_["score"] = score);
}

// The rows of `codes`, row n repeated weights[n] times in its place.
Rcpp::IntegerMatrix repeated_rows(const Rcpp::IntegerMatrix& codes, const Rcpp::IntegerVector& weights) {
  // The weights add up to the number of rows written: weights 2, 0, 1 give three rows, the first
  // row twice and the third once. A weight of 0 drops its row. There must be a weight for each row
  // of `codes`.
  Rcpp::IntegerMatrix out(static_cast<int>(Rcpp::sum(weights)), codes.ncol());
  int at = 0;
  for (int n = 0; n < codes.nrow(); ++n)
    for (int k = 0; k < weights[n]; ++k, ++at) out(at, Rcpp::_) = codes(n, Rcpp::_);
  return out;
}

// Rcpp matrices are stored by column, so each case is gathered across the columns. A missing
// rating stays 0.
std::vector<std::vector<int>> rows_of(const Rcpp::IntegerMatrix& codes) {
  std::vector<std::vector<int>> patterns(static_cast<size_t>(codes.nrow()));
  for (int n = 0; n < codes.nrow(); ++n)
    for (int i = 0; i < codes.ncol(); ++i) patterns[static_cast<size_t>(n)].push_back(codes(n, i));
  return patterns;
}

// The same for the covariates. The matrix type picks the overload, and the row order must match
// that of the ratings.
std::vector<std::vector<double>> rows_of(const Rcpp::NumericMatrix& covariates) {
  std::vector<std::vector<double>> x(static_cast<size_t>(covariates.nrow()));
  for (int n = 0; n < covariates.nrow(); ++n)
    for (int j = 0; j < covariates.ncol(); ++j) x[static_cast<size_t>(n)].push_back(covariates(n, j));
  return x;
}

// The likelihood's rows of the cases `codes` with their covariates, as the
// fit took them.
vornfit::CovariateRows membership_rows(const Rcpp::IntegerMatrix& codes, int NCAT, const Rcpp::NumericMatrix& covariates,
                                       const Rcpp::CharacterVector& names, const Rcpp::CharacterVector& terms,
                                       const Rcpp::IntegerVector& weights, const std::string& form) {
  // Checked before the rows are built, since the form is dereferenced below. An unknown name ends
  // in a ToolError that quotes it.
  const std::optional<vornfit::MembershipForm> membership = vornfit::parse_membership(form);
  if (!membership) throw vornfit::ToolError("membership: " + form + " is not multinomial or ordinal");
  vornfit::CovariateRows rows = vornfit::covariate_rows(codes.ncol(), NCAT, rows_of(codes), rows_of(covariates),
                                                        Rcpp::as<std::vector<std::string>>(names), *membership,
                                                        std::vector<double>(weights.begin(), weights.end()));
  // covariate_rows is not handed the terms, so they are attached afterwards. The fit and the panel
  // both build their rows here and so get them alike.
  rows.membership.terms = Rcpp::as<std::vector<std::string>>(terms);
  return rows;
}

}  // namespace
}  // namespace vornr

// Cases classified by a fit with covariates: each one's class probabilities
// by its own covariates and its posterior by its ratings (0 for a missing
// one; with none, the posterior is the class probabilities).
// [[Rcpp::export]]
Rcpp::List vorn_membership_classify_cpp(Rcpp::IntegerMatrix codes, int NCAT, Rcpp::List design, Rcpp::NumericVector parm,
                                        std::string form, Rcpp::CharacterVector names, Rcpp::NumericVector centre,
                                        Rcpp::NumericMatrix covariates) {
  const vornfit::Model m = vornr::model_of(design);
  // A table with its dimensions but no patterns: the design is built from the numbers of raters
  // and categories, and the cases to classify are passed separately.
  const vornfit::PatternTable none{codes.ncol(), NCAT, {}, {}};
  // No fitting takes place. Only the fields set below are filled, which is what cases_of is given
  // to work with; the information matrix, tests and accuracy stay at their defaults. The names,
  // centre and parameters must all come from the same fit.
  vornfit::MembershipFit f;
  f.model = vornfit::with_design(vornfit::cases_of(none), vornfit::switches_of(m));
  f.membership.form = *vornfit::parse_membership(form);
  f.membership.names = Rcpp::as<std::vector<std::string>>(names);
  f.membership.centre = vornr::doubles(centre);
  // A single start that carries the given parameters and is marked as converged.
  f.starts = {{1, vornr::doubles(parm), 0, true, 0, 0}};
  return vornr::cases_of(f, vornr::rows_of(codes), vornr::rows_of(covariates));
}

// [[Rcpp::export]]
Rcpp::List vorn_membership_fit_cpp(Rcpp::IntegerMatrix codes, Rcpp::CharacterVector raters, Rcpp::CharacterVector levels,
                                   Rcpp::NumericMatrix covariates, Rcpp::CharacterVector names,
                                   Rcpp::CharacterVector terms, Rcpp::IntegerVector weights, std::string form,
                                   Rcpp::List design, Rcpp::List options, SEXP report) {
  // The start values from the cases, each row of weight w taken w times.
  const vornfit::RatingData d = vornr::rating_data(weights.size() == 0 ? codes : vornr::repeated_rows(codes, weights),
                                                   raters, levels);
  const vornfit::Model m = vornr::model_of(design);
  const vornr::RunOptions o = vornr::run_options(options);
  // The weights enter in two ways: a row of weight 3 is three cases in `d` but one row with weight
  // 3 here. The category count is taken from `d` so that both agree on it.
  const vornfit::CovariateRows rows = vornr::membership_rows(codes, d.ratings.NCAT(), covariates, names, terms, weights, form);
  vornfit::refuse_engine_method(o.method, "method");
  const std::vector<std::vector<int>> patterns = vornr::rows_of(codes);
  const std::vector<std::vector<double>> x = vornr::rows_of(covariates);
  const vornfit::ControlFile c = vornfit::prepared_control(m, d.table, d.data.KDATA, "data", "");
  vornfit::MembershipFit f;
  // The task uses only C++ objects converted beforehand, because R's API may not be called from
  // other threads. It writes `f` by reference, and `f` is not read until this call has returned.
  vornr::run_in_background(
      [&](const vornfit::Progress& progress) { f = vornfit::fit_membership(c, rows, {o.starts, o.threads, o.seed, o.method}, progress); },
                           report);
  // A reference into `f`. The log-likelihood, convergence, start number and parameters reported
  // below all belong to this one start.
  const vornfit::MembershipStart& best = f.best();
  Rcpp::List out;
  out["LL"] = best.LL;
  out["parameters"] = f.ic.parameters;
  out["AIC"] = f.ic.AIC;
  out["BIC"] = f.ic.BIC;
  out["N"] = f.model.N;
  out["converged"] = best.converged;
  out["best_start"] = best.start;
  out["parm"] = best.parm;
  out["membership"] = form;
  out["covariates"] = names;
  out["centre"] = f.membership.centre;
  out["no_standard_errors"] = f.info.unavailable;
  out["terms"] = vornr::terms_of(f);
  out["wald"] = vornr::wald_of(f);
  out["vcov"] = vornr::coefficient_vcov(f);
  // Classified from the rows as R gave them, not the repeated ones: a row of weight 3 gets one row
  // of results.
  out["cases"] = vornr::cases_of(f, patterns, x);
  out["model"] = vornfit::model_name(m);
  vornr::add_agreement(out, f.accuracy, vornfit::membership_agreement(f, {}, o.threads),
                       Rcpp::as<std::vector<std::string>>(raters));
  return out;
}

// The panel design of a fit with covariates at its parameters `parm`, over
// the cases it was fitted to, with the chosen raters `chosen` (from 1, in
// order).
// [[Rcpp::export]]
Rcpp::List vorn_membership_panel_cpp(Rcpp::IntegerMatrix codes, int NCAT, Rcpp::NumericMatrix covariates,
                                     Rcpp::CharacterVector names, Rcpp::CharacterVector terms,
                                     Rcpp::IntegerVector weights, std::string form, Rcpp::List design,
                                     Rcpp::NumericVector parm, Rcpp::IntegerVector chosen, Rcpp::CharacterVector raters) {
  // Nothing is fitted here. The membership model is built again from the cases, so codes,
  // covariates, weights and form must be those of the fit for `parm` to keep its meaning.
  const vornfit::CovariateRows rows = vornr::membership_rows(codes, NCAT, covariates, names, terms, weights, form);
  const vornfit::RatingModel m = vornfit::with_design(rows.cases, vornfit::switches_of(vornr::model_of(design)));
  const vornfit::LatentPoints x = vornfit::membership_points(m, rows.membership, vornr::doubles(parm));
  // The chosen raters stay numbered from 1, with no shift to zero-based indices.
  return vornr::panel_of(vornfit::panel_design(x, std::vector<int>(chosen.begin(), chosen.end())),
                         Rcpp::as<std::vector<std::string>>(raters));
}

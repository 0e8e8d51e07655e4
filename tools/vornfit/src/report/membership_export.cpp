/*
 * Turns a fit whose class membership depends on covariates into one JSON document, cases included.
 * membership_json calls a builder for each block, and most of them read the best solution's
 * parameter vector or the separate membership estimates. Class weights are rescaled to
 * probabilities here, and coefficients are also given as odds ratios. The form of membership,
 * ordinal or multinomial, decides how the membership rows are keyed and numbered.
 */
#include "report/membership_export.h"

#include <cmath>

#include "model/model_terms.h"
#include "report/agreement_json.h"
#include "report/export_json.h"

namespace vornfit {
namespace {

using json = nlohmann::ordered_json;

// Standard errors and test results can be NaN or infinite, which JSON cannot write; they become
// null.
json number(double v) { return std::isfinite(v) ? json(v) : json(nullptr); }

// The members up to ogive have the same names and order as those of design_fields in
// export_json.cpp, but are written out here, so a change to one needs the same change in the
// other.
json design(const MembershipDirectory& d) {
  const RatingModel& m = d.fit.model;
  const Membership& b = d.fit.membership;
  return {{"title", d.control.title},
          {"source", d.labels.source},
          {"raters", d.labels.raters},
          {"levels", d.labels.levels},
          {"classes", m.NCLASS},
          {"categories", m.NCAT},
          {"thresholds", threshold_model_of(m.KTHRES)},
          {"equal_error", m.KEQERR == 1},
          {"ogive", ogive_of(m.KOGIVE)},
          {"membership", membership_name(b.form)},
          {"covariates", b.names},
          {"covariate_means", b.centre},
          {"cases", m.N}};
}

json fit(const MembershipDirectory& d) {
  const MembershipFit& f = d.fit;
  return {{"loglikelihood", f.best().LL},
          {"parameters", f.ic.parameters},
          {"AIC", f.ic.AIC},
          {"BIC", f.ic.BIC},
          {"aBIC", f.ic.aBIC},
          {"CAIC", f.ic.CAIC},
          {"evaluations", f.best().evaluations},
          {"converged", f.best().converged},
          {"no_standard_errors", f.info.unavailable.empty() ? json(nullptr) : json(f.info.unavailable)}};
}

json classes(const MembershipDirectory& d) {
  const RatingModel& m = d.fit.model;
  const std::vector<double>& parm = d.fit.best().parm;
  double W = 0;
  // The weights in the vector need not sum to 1, so they are divided by their total: weights 1, 2,
  // 1 give probabilities 0.25, 0.5, 0.25.
  for (int c = 1; c <= m.NCLASS; ++c) W += parm[static_cast<size_t>(m.weights() + c - 1)];
  json rows = json::array();
  for (int c = 1; c <= m.NCLASS; ++c)
    rows.push_back({{"class", c},
                    {"location", parm[static_cast<size_t>(m.locations() + c - 1)]},
                    {"probability_at_means", parm[static_cast<size_t>(m.weights() + c - 1)] / W}});
  return rows;
}

json membership(const MembershipDirectory& d) {
  const MembershipFit& f = d.fit;
  const Membership& b = f.membership;
  const MembershipEstimates& e = f.estimates;
  const bool ordinal = b.form == MembershipForm::ordinal;
  // The name of the key itself depends on the form, so a reader must look at the design's
  // membership field before reading these rows.
  const std::string by = ordinal ? "threshold" : "class";
  json rows = json::array();
  // Thresholds are numbered from 1, but multinomial intercepts from class 2, as class 1 has no
  // intercept of its own: the first entry is threshold 1 or class 2.
  for (size_t k = 0; k < e.intercept.size(); ++k)
    rows.push_back({{by, static_cast<int>(k) + (ordinal ? 1 : 2)},
                    {"covariate", nullptr},
                    {"estimate", e.intercept[k]},
                    {"se", number(e.intercept_se[k])},
                    {"odds_ratio", nullptr},
                    {"odds_ratio_se", nullptr}});
  const size_t P = b.covariates();
  // Coefficients are stored class by class, the covariates running fastest. With P = 2, entry 3
  // belongs to class 3 / 2 + 2 = 3 and to the second covariate. An ordinal coefficient belongs to
  // no single threshold, so its key is null. Without covariates the list must be empty, since k is
  // divided by P.
  for (size_t k = 0; k < e.coefficient.size(); ++k) {
    // The odds ratio's standard error is the first-order (delta method) one, the ratio times the
    // coefficient's error: 0.5 with error 0.2 gives 1.649 with error 0.330.
    const double odds = std::exp(e.coefficient[k]);
    rows.push_back({{by, ordinal ? json(nullptr) : json(static_cast<int>(k / P) + 2)},
                    {"covariate", b.names[k % P]},
                    {"estimate", e.coefficient[k]},
                    {"se", number(e.se[k])},
                    {"odds_ratio", odds},
                    {"odds_ratio_se", number(odds * e.se[k])}});
  }
  return rows;
}

json wald_tests(const MembershipDirectory& d) {
  json rows = json::array();
  // A test that yields no finite statistic or p still gets its row, with null in that place.
  for (const WaldTest& t : d.fit.wald)
    rows.push_back({{"covariate", t.covariate}, {"chi_square", number(t.statistic)}, {"df", t.df}, {"p", number(t.p)}});
  return rows;
}

json cases(const MembershipDirectory& d) {
  json rows = json::array();
  for (const MembershipCase& c : d.cases) {
    json row = {{"line", c.row.line}};
    if (!d.labels.id.empty()) row["id"] = c.row.id;
    if (!d.labels.weights.empty()) row["weight"] = c.row.weight;
    row["pattern"] = pattern_labels(d.labels, c.row.pattern);
    // The prior holds the case's class probabilities before its ratings are used; the posterior
    // that add_classification appends takes the ratings into account.
    row["prior"] = c.membership.prior;
    add_classification(row, c.membership.cls);
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace

nlohmann::ordered_json membership_json(const MembershipDirectory& d) {
  const std::vector<double>& parm = d.fit.best().parm;
  // Only the first NPARM entries of the vector are written, so it must hold at least that many;
  // anything after them is left out of this member.
  return {{"design", design(d)},
          {"fit", fit(d)},
          {"parameters", std::vector<double>(parm.begin(), parm.begin() + d.fit.model.NPARM)},
          {"classes", classes(d)},
          {"membership", membership(d)},
          {"wald_tests", wald_tests(d)},
          {"rater_accuracy", rater_accuracy_json(d.fit.accuracy, d.labels.raters)},
          {"agreement", agreement_json(d.agreement.agreement, d.labels.raters)},
          {"panel_design", panel_design_json(d.agreement.panel, d.labels.raters)},
          {"cases", cases(d)}};
}

}  // namespace vornfit

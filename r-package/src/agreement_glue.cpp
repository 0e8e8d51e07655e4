// The raters' accuracy, agreement and panel design of a fit (fit_agreement.h)
// and compare's bias tests, as lists for the R side.
#include "agreement_glue.h"

#include "r_data.h"

namespace vornr {
namespace {

// An absent value becomes R's NA instead of being skipped, so a column keeps one entry per row and
// stays aligned with its neighbours.
double na_or(const std::optional<double>& v) { return v ? *v : NA_REAL; }

// Turns the records into parallel columns: each pass of the loop appends exactly one entry to
// every vector, so entry i of each column describes the same record. A new field needs its own
// vector, its push in the loop and its name in the returned list.
Rcpp::List accuracy_of(const std::vector<vornfit::RaterAccuracy>& accuracy, const std::vector<std::string>& raters) {
  Rcpp::CharacterVector rater, measure, note;
  Rcpp::NumericVector value, se;
  for (const vornfit::RaterAccuracy& a : accuracy) {
    // Rater numbers count from 1 and the names from 0, so rater 1 reads raters[0]. The lookup has
    // no range check: `raters` must hold a name for every number that occurs.
    rater.push_back(raters[static_cast<size_t>(a.rater - 1)]);
    measure.push_back(a.measure);
    value.push_back(a.value);
    se.push_back(na_or(a.se));
    note.push_back(a.se_note);
  }
  return Rcpp::List::create(Rcpp::_["rater"] = rater, Rcpp::_["measure"] = measure, Rcpp::_["value"] = value,
                            Rcpp::_["se"] = se, Rcpp::_["se_note"] = note);
}

// One row per pair of raters. The same three statistics are taken twice, from q.observed into po,
// k and kw and from q.implied into ipo, ik and ikw; the last three columns come from the pair's
// homogeneity test.
Rcpp::List pairs_of(const vornfit::RaterAgreement& a, const std::vector<std::string>& raters) {
  Rcpp::CharacterVector ra, rb;
  Rcpp::NumericVector cases, po, k, kw, ipo, ik, ikw, sm, p;
  Rcpp::IntegerVector df;
  for (const vornfit::PairAgreement& q : a.pairs) {
    ra.push_back(raters[static_cast<size_t>(q.a - 1)]);
    rb.push_back(raters[static_cast<size_t>(q.b - 1)]);
    cases.push_back(q.cases);
    po.push_back(q.observed.agreement);
    k.push_back(q.observed.kappa);
    kw.push_back(q.observed.weighted_kappa);
    ipo.push_back(q.implied.agreement);
    ik.push_back(q.implied.kappa);
    ikw.push_back(q.implied.weighted_kappa);
    sm.push_back(q.homogeneity.statistic);
    df.push_back(q.homogeneity.df);
    p.push_back(q.homogeneity.p);
  }
  return Rcpp::List::create(Rcpp::_["rater_a"] = ra, Rcpp::_["rater_b"] = rb, Rcpp::_["cases"] = cases,
                            Rcpp::_["observed_agreement"] = po, Rcpp::_["observed_kappa"] = k,
                            Rcpp::_["observed_weighted_kappa"] = kw, Rcpp::_["implied_agreement"] = ipo,
                            Rcpp::_["implied_kappa"] = ik, Rcpp::_["implied_weighted_kappa"] = ikw,
                            Rcpp::_["stuart_maxwell"] = sm, Rcpp::_["stuart_maxwell_df"] = df,
                            Rcpp::_["stuart_maxwell_p"] = p);
}

}  // namespace

// Shared by add_agreement and both exported panel functions, so a stored panel and a recomputed
// one reach R with the same columns.
Rcpp::List panel_of(const vornfit::PanelDesign& d, const std::vector<std::string>& raters) {
  Rcpp::IntegerVector k;
  Rcpp::LogicalVector exact, searched, every;
  Rcpp::NumericVector best, average, subsets, chosen;
  Rcpp::CharacterVector best_raters;
  for (const vornfit::PanelRow& r : d.rows) {
    k.push_back(r.k);
    exact.push_back(r.exact);
    best.push_back(r.best);
    std::string names;
    // The row's raters become one string, since a character column holds a single string per row:
    // numbers 1 and 3 of raters A, B, C give "A;C", and an empty list gives "".
    for (int i : r.best_raters) names += (names.empty() ? "" : ";") + raters[static_cast<size_t>(i - 1)];
    best_raters.push_back(names);
    searched.push_back(r.best_searched);
    average.push_back(r.average);
    subsets.push_back(r.subsets);
    every.push_back(r.every_subset);
    chosen.push_back(na_or(r.chosen));
  }
  // The column `raters` holds the integer r.k, while names appear only in `best_raters`.
  // `best_of_every_subset` is filled from best_searched and `every_subset` from the row's own flag
  // of that name; the two are easily swapped.
  return Rcpp::List::create(Rcpp::_["raters"] = k, Rcpp::_["exact"] = exact, Rcpp::_["best"] = best,
                            Rcpp::_["best_raters"] = best_raters, Rcpp::_["best_of_every_subset"] = searched,
                            Rcpp::_["average"] = average, Rcpp::_["subsets"] = subsets,
                            Rcpp::_["every_subset"] = every, Rcpp::_["chosen"] = chosen);
}

// `out` must be a reference: assigning to a name the list lacks makes Rcpp build a longer list,
// which a copy of the wrapper would not pass back to the caller. Entries already under these four
// names are replaced.
void add_agreement(Rcpp::List& out, const std::vector<vornfit::RaterAccuracy>& accuracy, const vornfit::FitAgreement& a,
                   const std::vector<std::string>& raters) {
  out["accuracy"] = accuracy_of(accuracy, raters);
  out["agreement"] = pairs_of(a.agreement, raters);
  // A list of single values, not of columns like the other three entries.
  out["fleiss"] = Rcpp::List::create(Rcpp::_["cases"] = a.agreement.fleiss.cases,
                                     Rcpp::_["observed"] = a.agreement.fleiss.observed,
                                     Rcpp::_["implied"] = a.agreement.fleiss.implied);
  out["panel"] = panel_of(a.panel, raters);
}

// One row per test; the name and class count both come from t.bias, the model description the test
// carries.
Rcpp::List bias_tests_of(const std::vector<vornfit::BiasTest>& tests) {
  Rcpp::CharacterVector model;
  Rcpp::IntegerVector classes, df;
  Rcpp::NumericVector LR, p;
  Rcpp::LogicalVector flagged;
  for (const vornfit::BiasTest& t : tests) {
    model.push_back(vornfit::model_name(t.bias));
    classes.push_back(t.bias.classes);
    LR.push_back(t.LR);
    df.push_back(t.df);
    p.push_back(t.p);
    flagged.push_back(t.flagged);
  }
  return Rcpp::List::create(Rcpp::_["model"] = model, Rcpp::_["classes"] = classes, Rcpp::_["LR"] = LR,
                            Rcpp::_["df"] = df, Rcpp::_["p"] = p, Rcpp::_["flagged"] = flagged);
}

}  // namespace vornr

namespace {

// The model of `design` without cases, which the points need alone.
vornfit::RatingModel model_without_cases(int NITEM, int NCAT, const Rcpp::List& design) {
  // Both brace pairs stay empty: only the numbers of items and categories are given, and no
  // patterns.
  vornfit::PatternTable none{NITEM, NCAT, {}, {}};
  return vornfit::with_design(vornfit::cases_of(none), vornfit::switches_of(vornr::model_of(design)));
}

}  // namespace

// The panel design of a fit with the chosen raters `chosen` (from 1, in
// order) at its parameters.
// [[Rcpp::export]]
Rcpp::List vorn_panel_cpp(int NITEM, int NCAT, Rcpp::List design, Rcpp::NumericVector parm, Rcpp::IntegerVector order,
                          Rcpp::IntegerVector chosen, Rcpp::CharacterVector raters) {
  // R's vectors are copied into standard ones, as the library's functions take no Rcpp types.
  const vornfit::LatentPoints x = vornfit::class_points(model_without_cases(NITEM, NCAT, design), vornr::doubles(parm),
                                                        std::vector<int>(order.begin(), order.end()));
  return vornr::panel_of(vornfit::panel_design(x, std::vector<int>(chosen.begin(), chosen.end())),
                         Rcpp::as<std::vector<std::string>>(raters));
}

// The same of a fit of groups: `parm`, each group's vector; `cases`, each
// group's count of cases, its share of the panel's cases.
// [[Rcpp::export]]
Rcpp::List vorn_group_panel_cpp(int NITEM, int NCAT, Rcpp::List design, Rcpp::List parm, Rcpp::NumericVector cases,
                                Rcpp::IntegerVector chosen, Rcpp::CharacterVector raters) {
  // Every group starts as a copy of the same model; only N is then set apart, and the parameters
  // travel separately in `vectors`.
  std::vector<vornfit::RatingModel> groups(static_cast<size_t>(parm.size()), model_without_cases(NITEM, NCAT, design));
  std::vector<std::vector<double>> vectors;
  for (R_xlen_t g = 0; g < parm.size(); ++g) {
    // The loop runs over `parm` alone, so `cases` must have an entry for each of its elements, in
    // the same order.
    groups[static_cast<size_t>(g)].N = cases[g];
    vectors.push_back(vornr::doubles(parm[g]));
  }
  // groups[g] and vectors[g] belong together by position. Unlike class_points above, this call
  // takes no order argument.
  const vornfit::LatentPoints x = vornfit::group_points(groups, vectors);
  return vornr::panel_of(vornfit::panel_design(x, std::vector<int>(chosen.begin(), chosen.end())),
                         Rcpp::as<std::vector<std::string>>(raters));
}

/*
 * Turns a fitted trait into JSON, one function for each section that needs work of its own, joined
 * by trait_json in the order in which they are to appear. The cases stay out of that document:
 * write_trait_json goes over them twice, first to check their text and then to write each as a
 * row, so that a case that fails the check stops the export before a piece has been handed out.
 */
#include "report/trait_export.h"

#include <cmath>

#include "model/model_terms.h"
#include "report/agreement_json.h"
#include "report/export_json.h"

namespace vornfit {
namespace {

using json = nlohmann::ordered_json;

// JSON has no way to write NaN or infinity, so such a score becomes null.
json number_or_null(double v) { return std::isfinite(v) ? json(v) : json(nullptr); }

json design(const FittedTrait& m) {
  const RatingModel& d = m.design;
  return {{"title", m.control.title},
          {"source", m.labels.source},
          {"raters", m.labels.raters},
          {"levels", m.labels.levels},
          {"latent", kTraitLatent},
          {"nodes", d.NCLASS},
          {"categories", d.NCAT},
          {"thresholds", threshold_model_of(d.KTHRES)},
          {"equal_error", d.KEQERR == 1},
          {"ogive", ogive_of(d.KOGIVE)},
          {"cases", d.N},
          {"patterns", d.patterns.size()}};
}

json fit(const FittedTrait& m) {
  json j = criteria_json(m.fit);
  j["evaluations"] = m.evaluations;
  j["converged"] = m.converged;
  return j;
}

// The estimates with the parameter numbers of INPUT.best, the rater part's
// vector after its one class's location and weight.
json estimates(const FittedTrait& m) {
  // A copy, since the numbers are changed below and the fit must keep its own. One shift serves
  // for all of them, the distance between the errors' place in the control file's layout and in
  // the design's; an entry whose number is 0 or less keeps it.
  std::vector<ReportedEstimate> e = m.fit.estimates;
  for (ReportedEstimate& x : e)
    if (x.parameter > 0) x.parameter += m.control.blocks().errors() - m.design.errors();
  return estimates_json(e, m.labels, {"measurement_error", "biases", "thresholds"});
}

json frequencies(const FittedTrait& m) {
  json rows = json::array();
  // The patterns, their frequencies, expected values and scores are parallel vectors: index k
  // means the same pattern in all four.
  for (size_t k = 0; k < m.design.patterns.size(); ++k)
    rows.push_back({{"pattern", pattern_labels(m.labels, m.design.patterns[k])},
                    {"observed", m.design.freq[k]},
                    {"expected", m.expected[k]},
                    {"eap", number_or_null(m.scores[k].eap)},
                    {"sd", number_or_null(m.scores[k].sd)}});
  return rows;
}

}  // namespace

json trait_json(const FittedTrait& m) {
  return {{"design", design(m)},
          {"fit", fit(m)},
          {"estimates", estimates(m)},
          {"frequencies", frequencies(m)},
          {"rater_accuracy", rater_accuracy_json(m.fit.accuracy, m.labels.raters)},
          {"agreement", agreement_json(m.agreement.agreement, m.labels.raters)},
          {"panel_design", panel_design_json(m.agreement.panel, m.labels.raters)}};
}

json trait_case_json(const FittedTrait& m, const CaseRow& c, const TraitScore& t) {
  json row = case_columns(m.labels, c);
  row["eap"] = number_or_null(t.eap);
  row["sd"] = number_or_null(t.sd);
  return row;
}

void write_trait_json(const FittedTrait& m, const std::function<void(std::string_view)>& out) {
  score_cases(m, [&](const CaseRow& c, const TraitScore&) { check_case_text(m.dir, m.labels, c); });
  // The row callback reads the cases again instead of keeping them from the check, so only one
  // case's JSON is built at a time.
  write_with_cases(
      trait_json(m),
      [&](const JsonRows& row) { score_cases(m, [&](const CaseRow& c, const TraitScore& t) { row(trait_case_json(m, c, t)); }); },
      out);
}

}  // namespace vornfit

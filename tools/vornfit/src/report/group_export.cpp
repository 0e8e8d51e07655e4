/*
 * Turns a fit over several groups of cases into one JSON document, built whole in memory with its
 * cases. group_json calls one builder for each block. The fit's tables are indexed by group first
 * and then by class or parameter less one, and the first group's model supplies the sizes and
 * options for all groups. Row parts shared with the single model's export come from export_json.h.
 */
#include "report/group_export.h"

#include <cmath>

#include "report/agreement_json.h"
#include "report/export_json.h"

namespace vornfit {
namespace {

using json = nlohmann::ordered_json;

json number(double v) { return std::isfinite(v) ? json(v) : json(nullptr); }

// The switch has no default, so a Block value without a case of its own gets the empty name.
const char* block_name(Block b) {
  switch (b) {
    case Block::location: return "location";
    case Block::weight: return "weight";
    case Block::error: return "error";
    case Block::bias: return "bias";
    case Block::threshold: return "threshold";
  }
  return "";
}

json design(const GroupDirectory& d) {
  const GroupFit& f = d.fit;
  const RatingModel& m = f.groups.front();
  double N = 0;
  // Each group's model counts only its own cases, so the total is their sum: groups of 120 and 80
  // give 200.
  for (const RatingModel& g : f.groups) N += g.N;
  json j = design_fields(d.control, d.labels, m);
  j["group_column"] = f.column;
  j["groups"] = f.levels;
  j["own_blocks"] = freed_blocks_name(f.freedom);
  j["cases"] = N;
  return j;
}

json fit(const GroupDirectory& d) {
  const GroupFit& f = d.fit;
  const GroupEstimate& e = f.best().estimate;
  return {{"loglikelihood", e.LL},
          {"parameters", f.ic.parameters},
          {"df", f.ic.df},
          {"AIC", f.ic.AIC},
          {"BIC", f.ic.BIC},
          {"aBIC", f.ic.aBIC},
          {"CAIC", f.ic.CAIC},
          {"evaluations", e.evaluations},
          {"converged", e.converged},
          {"boundary", f.boundary},
          {"edge", f.at_edge},
          {"no_standard_errors", f.no_errors.empty() ? json(nullptr) : json(f.no_errors)}};
}

json groups(const GroupDirectory& d) {
  json rows = json::array();
  // levels and groups are parallel: entry g of one names the model at g in the other.
  for (size_t g = 0; g < d.fit.levels.size(); ++g) rows.push_back({{"group", d.fit.levels[g]}, {"cases", d.fit.groups[g].N}});
  return rows;
}

json class_probabilities(const GroupDirectory& d) {
  const GroupFit& f = d.fit;
  const RatingModel& m = f.groups.front();
  json rows = json::array();
  // m.locations() is the index, from 0, of the first class location in a group's parameter vector,
  // so class 1 sits at that index and class 2 one further. The probabilities have a vector of
  // their own that starts at class 1.
  for (size_t g = 0; g < f.levels.size(); ++g)
    for (int c = 1; c <= m.NCLASS; ++c)
      rows.push_back({{"group", f.levels[g]},
                      {"class", c},
                      {"location", f.parm[g][static_cast<size_t>(m.locations() + c - 1)]},
                      {"probability", f.prob[g][static_cast<size_t>(c - 1)]},
                      {"se", number(f.prob_se[g][static_cast<size_t>(c - 1)])}});
  return rows;
}

json parameters(const GroupDirectory& d) {
  const GroupFit& f = d.fit;
  const RatingModel& m = f.groups.front();
  json rows = json::array();
  // Every group lists the full vector, so 2 groups of 10 parameters give 20 rows and a parameter
  // the groups share is repeated in each; the member own tells the two kinds apart. K counts from
  // 1, as block_of and per_group take it, and the vectors are read at K - 1.
  for (size_t g = 0; g < f.levels.size(); ++g)
    for (int K = 1; K <= m.NPARM; ++K)
      rows.push_back({{"group", f.levels[g]},
                      {"parameter", K},
                      {"block", block_name(m.block_of(K))},
                      {"value", f.parm[g][static_cast<size_t>(K - 1)]},
                      {"se", number(f.parm_se[g][static_cast<size_t>(K - 1)])},
                      {"se_note", f.parm_note[g][static_cast<size_t>(K - 1)]},
                      {"own", per_group(m, f.freedom, K)}});
  return rows;
}

// Writes the leading columns itself because the group goes before the pattern, which case_columns
// would already have added. c.group is an index from 0 into the fit's levels.
json cases(const GroupDirectory& d) {
  json rows = json::array();
  for (const GroupCase& c : d.cases) {
    json row = {{"line", c.row.line}};
    if (!d.labels.id.empty()) row["id"] = c.row.id;
    if (!d.labels.weights.empty()) row["weight"] = c.row.weight;
    row["group"] = d.fit.levels[c.group];
    row["pattern"] = pattern_labels(d.labels, c.row.pattern);
    add_classification(row, c.cls);
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace

// Unlike the single model's export, the cases are an ordinary member here, so memory grows with
// their number.
nlohmann::ordered_json group_json(const GroupDirectory& d) {
  return {{"design", design(d)},
          {"fit", fit(d)},
          {"groups", groups(d)},
          {"class_probabilities", class_probabilities(d)},
          {"parameters", parameters(d)},
          {"rater_accuracy", rater_accuracy_json(d.fit.accuracy, d.labels.raters)},
          {"agreement", agreement_json(d.agreement.agreement, d.labels.raters)},
          {"panel_design", panel_design_json(d.agreement.panel, d.labels.raters)},
          {"cases", cases(d)}};
}

}  // namespace vornfit

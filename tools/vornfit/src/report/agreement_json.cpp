/*
 * Builds the export's JSON blocks on accuracy, agreement and panel design from results computed
 * elsewhere. Raters come in as numbers from 1 and go out by name. The objects are ordered, so keys
 * appear in the order in which the code adds them, and moving a line here changes the exported
 * text.
 */
#include "report/agreement_json.h"

#include <cmath>

namespace vornfit {
namespace {

using json = nlohmann::ordered_json;

// JSON has no NaN or infinity, so a value that is not finite is exported as null.
json number_or_null(double v) { return std::isfinite(v) ? json(v) : json(nullptr); }

// `i` counts from 1, so rater 1 is raters[0]; 0 or a number past the list is out of range.
std::string rater(const std::vector<std::string>& raters, int i) { return raters[static_cast<size_t>(i - 1)]; }

// Called twice on one row, where the prefix keeps the keys apart: "observed_" gives
// observed_kappa, "implied_" gives implied_kappa.
void add_table_agreement(json& row, const std::string& prefix, const TableAgreement& a) {
  row[prefix + "agreement"] = number_or_null(a.agreement);
  row[prefix + "kappa"] = number_or_null(a.kappa);
  row[prefix + "weighted_kappa"] = number_or_null(a.weighted_kappa);
}

}  // namespace

// A missing standard error or an empty note becomes null, so every row has the same keys.
json rater_accuracy_json(const std::vector<RaterAccuracy>& accuracy, const std::vector<std::string>& raters) {
  json rows = json::array();
  for (const RaterAccuracy& a : accuracy)
    rows.push_back({{"rater", rater(raters, a.rater)},
                    {"measure", a.measure},
                    {"value", a.value},
                    {"se", a.se ? json(*a.se) : json(nullptr)},
                    {"se_note", a.se_note.empty() ? json(nullptr) : json(a.se_note)}});
  return rows;
}

json agreement_json(const RaterAgreement& a, const std::vector<std::string>& raters) {
  json pairs = json::array();
  for (const PairAgreement& p : a.pairs) {
    json row = {{"rater_a", rater(raters, p.a)}, {"rater_b", rater(raters, p.b)}, {"cases", p.cases}};
    add_table_agreement(row, "observed_", p.observed);
    add_table_agreement(row, "implied_", p.implied);
    row["stuart_maxwell"] = p.homogeneity.statistic;
    row["stuart_maxwell_df"] = p.homogeneity.df;
    row["stuart_maxwell_p"] = p.homogeneity.p;
    pairs.push_back(std::move(row));
  }
  return {{"weights", "quadratic"},
          {"pairs", pairs},
          {"fleiss_kappa",
           {{"cases", a.fleiss.cases}, {"observed", number_or_null(a.fleiss.observed)}, {"implied", number_or_null(a.fleiss.implied)}}}};
}

json panel_design_json(const PanelDesign& d, const std::vector<std::string>& raters) {
  // Made arrays from the start, so that a design with no chosen raters or no rows exports [] and
  // not null.
  json chosen = json::array(), rows = json::array();
  for (int i : d.chosen) chosen.push_back(rater(raters, i));
  for (const PanelRow& r : d.rows) {
    json best = json::array();
    // The names keep the order of best_raters, as those of `chosen` keep the order of the chosen
    // list.
    for (int i : r.best_raters) best.push_back(rater(raters, i));
    rows.push_back({{"raters", r.k},
                    {"exact", r.exact},
                    {"best", r.best},
                    {"best_raters", best},
                    {"best_of_every_subset", r.best_searched},
                    {"average", r.average},
                    {"subsets", r.subsets},
                    {"every_subset", r.every_subset},
                    {"chosen", r.chosen ? json(*r.chosen) : json(nullptr)}});
  }
  json j = json::object();
  // A class fit's panel is judged by its accuracy, as its export has always said.
  if (d.measure == PanelMeasure::reliability) j["measure"] = "reliability";
  j["chosen"] = chosen;
  j["rows"] = rows;
  return j;
}

}  // namespace vornfit

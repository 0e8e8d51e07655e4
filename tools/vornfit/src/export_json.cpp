#include "export_json.h"

#include "model_terms.h"

namespace vornfit {
namespace {

using json = nlohmann::ordered_json;

json optional_number(const std::optional<double>& v) { return v ? json(*v) : json(nullptr); }

json design(const FittedModel& m) {
  const vorn::RunState& st = *m.st;
  return {{"title", title_of(st)},
          {"source", m.labels.source},
          {"raters", m.labels.raters},
          {"levels", m.labels.levels},
          {"classes", st.NCLASS},
          {"categories", st.NCAT},
          {"thresholds", threshold_model_of(st)},
          {"equal_error", st.KEQERR == 1},
          {"ogive", ogive_of(st)},
          {"cases", st.TOTFRQ},
          {"cells", st.NCELL},
          {"data", data_form_of(st)}};
}

json fit(const FittedModel& m) {
  const vorn::RunState& st = *m.st;
  const vorn::FitStatistics& s = m.stats;
  return {{"G2", st.GSQ},
          {"X2", st.XSQ},
          {"parameters", st.NEST},
          {"df", s.df},
          {"X2_per_df", s.df != 0 ? json(st.XSQ / s.df) : json(nullptr)},
          {"loglikelihood", s.lnl},
          {"AIC", s.aic},
          {"Schwarz", s.schwarz},
          {"evaluations", st.NEVAL},
          {"converged", m.converged},
          {"error_matrix", m.error_matrix}};
}

json estimates(const FittedModel& m) {
  json blocks = json::object();
  for (const char* b : {"locations", "class_probabilities", "measurement_error", "biases", "thresholds"})
    blocks[b] = json::array();
  for (const Estimate& e : m.estimates) {
    json row = json::object();
    if (e.cls > 0) row["class"] = e.cls;
    if (!e.rater.empty()) row["rater"] = e.rater;
    if (e.category > 0) {
      row["category"] = e.category;
      row["level"] = m.labels.levels[static_cast<size_t>(e.category - 1)];
    }
    row["parameter"] = e.parameter > 0 ? json(e.parameter) : json(nullptr);
    row["estimate"] = e.estimate;
    row["se"] = optional_number(e.se);
    blocks[e.block].push_back(std::move(row));
  }
  return blocks;
}

json cells(const FittedModel& m, bool classification) {
  const vorn::RunState& st = *m.st;
  json rows = json::array();
  for (int i = 1; i <= st.NCELL; ++i) {
    json row = {{"cell", i}, {"pattern", pattern_of(st, i)}, {"observed", st.FREQ[i]}};
    if (classification) {
      const vorn::CellClass& cc = m.cells[static_cast<size_t>(i - 1)];
      row["class"] = cc.a;
      row["probability"] = cc.pmax;
      row["score"] = cc.score;
      row["posterior"] = m.posteriors[static_cast<size_t>(i - 1)];
    } else {
      row["expected"] = st.EXPFRQ[i];
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace

nlohmann::ordered_json model_json(const FittedModel& m) {
  return {{"design", design(m)},
          {"fit", fit(m)},
          {"estimates", estimates(m)},
          {"frequencies", cells(m, false)},
          {"classification", cells(m, true)}};
}

std::string export_json(const FittedModel& m) { return model_json(m).dump(2) + "\n"; }

}  // namespace vornfit

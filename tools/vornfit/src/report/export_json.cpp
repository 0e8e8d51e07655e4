/*
 * Builds the JSON document of one fitted model and streams it out with its cases at the end.
 * model_json gathers the blocks from small builders that each read a FittedDirectory, while the
 * helpers outside the unnamed namespaces also give the group and membership exports their row
 * shapes. write_export_json goes over the cases twice, first to check them and then to classify
 * them, and write_with_cases splices the resulting rows into the text of the finished document.
 * The JSON type keeps insertion order, so the order of statements here is the order of members in
 * the output.
 */
#include "report/export_json.h"

#include <cmath>

#include "base/files.h"
#include "base/tool_error.h"
#include "inference/case_classification.h"
#include "model/model_terms.h"
#include "report/agreement_json.h"
#include "store/directory_files.h"

namespace vornfit {

// Callers add their own members after these, and the ordered type keeps them behind. Renaming or
// moving a field here changes every export that starts from it.
nlohmann::ordered_json design_fields(const ControlFile& c, const Labels& l, const RatingModel& m) {
  return {{"title", c.title},
          {"source", l.source},
          {"raters", l.raters},
          {"levels", l.levels},
          {"classes", m.NCLASS},
          {"categories", m.NCAT},
          {"thresholds", threshold_model_of(m.KTHRES)},
          {"equal_error", m.KEQERR == 1},
          {"ogive", ogive_of(m.KOGIVE)}};
}

namespace {

using json = nlohmann::ordered_json;

json design(const FittedDirectory& m) {
  json j = design_fields(m.control, m.labels, m.model);
  j["cases"] = m.model.N;
  j["cells"] = m.NCELL();
  j["data"] = data_form_of(m.KDATA());
  return j;
}

// The engine's own report of its run, or null for a fit it did not make.
json engine_report(const FittedDirectory& m) {
  // The return type turns nullptr into a JSON null, so fit() writes the engine_report key whether
  // or not there is a report.
  if (!m.engine) return nullptr;
  const EngineReport& e = *m.engine;
  return {{"G2", e.G2},
          {"X2", e.X2},
          {"parameters", e.parameters},
          {"df", e.df},
          {"loglikelihood", e.lnl},
          {"AIC", e.aic},
          {"Schwarz", e.schwarz}};
}

// Starts from the criteria computed by this program; the engine's own figures for the same
// quantities stay apart under engine_report, so the two can be compared.
json fit(const FittedDirectory& m) {
  const FitAnalysis& f = m.fit;
  json j = criteria_json(f);
  j["boundary"] = boundary_lines(f, m.labels.raters, m.labels.levels);
  j["evaluations"] = m.evaluations;
  j["converged"] = m.converged;
  j["class_order"] = f.order;
  j["engine_report"] = engine_report(m);
  return j;
}

// The list both selects the blocks and sets their order, since estimates_json creates them from it
// before it reads any estimate.
json estimates(const FittedDirectory& m) {
  return estimates_json(m.fit.estimates, m.labels, {"locations", "class_probabilities", "measurement_error", "biases", "thresholds"});
}

// JSON has no notation for NaN or infinity, so such values become null.
json number_or_null(double v) { return std::isfinite(v) ? json(v) : json(nullptr); }

json local_fit(const FittedDirectory& m) {
  const ClassificationQuality& q = m.fit.quality;
  json average = json::array(), assigned = json::array();
  // The length comes from average_posterior alone, so assigned must have at least as many entries.
  for (size_t c = 0; c < q.average_posterior.size(); ++c) {
    average.push_back(number_or_null(q.average_posterior[c]));
    assigned.push_back(q.assigned[c]);
  }
  json sizes = json::array();
  // The class sizes are the model's estimated class probabilities, taken from the estimates and
  // not counted from the assigned cases.
  for (const ReportedEstimate* e : m.block("class_probabilities")) sizes.push_back(e->estimate);
  return {{"entropy_R2", q.entropy_R2},
          {"misclassified", q.misclassified},
          {"correctly_classified", 1 - q.misclassified},
          {"class_sizes", sizes},
          {"average_posterior", average},
          {"assigned", assigned}};
}

json residuals(const FittedDirectory& m) {
  json rows = json::array();
  // Pairs count raters from 1 and the labels are indexed from 0: a pair with a = 1 and b = 3 takes
  // raters[0] and raters[2].
  for (const PairResidual& r : m.fit.residuals)
    rows.push_back({{"rater_a", m.labels.raters[static_cast<size_t>(r.a - 1)]},
                    {"rater_b", m.labels.raters[static_cast<size_t>(r.b - 1)]},
                    {"X2", r.X2},
                    {"df", r.df},
                    {"X2_per_df", r.ratio()}});
  return rows;
}

json bootstrap(const FittedDirectory& m) {
  // Requires a bootstrap summary to be present; model_json tests for it before calling.
  const BootstrapSummary& b = *m.bootstrap;
  json estimates = json::array();
  const std::vector<std::string> names = m.estimate_names();
  // The spreads, the names and the fit's estimates are parallel lists joined by k alone, so all
  // three must keep the same order and the last two must be at least as long as the first.
  for (size_t k = 0; k < b.estimates.size(); ++k) {
    const Spread& s = b.estimates[k];
    estimates.push_back({{"name", names[k]},
                         {"estimate", m.fit.estimates[k].estimate},
                         {"se", m.fit.estimates[k].se ? json(*m.fit.estimates[k].se) : json(nullptr)},
                         {"bootstrap_sd", number_or_null(s.sd)},
                         {"lower_2.5", number_or_null(s.lower)},
                         {"upper_97.5", number_or_null(s.upper)},
                         {"finite_replicates", s.n}});
  }
  return {{"replicates", b.replicates}, {"p_G2", b.p_G2},           {"p_X2", b.p_X2},
          {"proper", b.proper},         {"flagged", b.flagged},     {"not_converged", b.not_converged},
          {"degenerate", b.degenerate}, {"estimates", estimates}};
}

}  // namespace

json criteria_json(const FitAnalysis& f) {
  return {{"loglikelihood", f.check.lik.LL},
          {"G2", f.check.lik.G2},
          {"X2", f.check.lik.X2},
          {"parameters", f.ic.parameters},
          {"df", f.ic.df},
          {"AIC", f.ic.AIC},
          {"BIC", f.ic.BIC},
          {"aBIC", f.ic.aBIC},
          {"CAIC", f.ic.CAIC},
          {"flags", f.check.flags},
          {"boundary_probabilities", f.check.boundary_probabilities},
          {"local_rank", f.local_rank}};
}

json estimates_json(const std::vector<ReportedEstimate>& estimates, const Labels& labels,
                    const std::vector<std::string>& names) {
  json blocks = json::object();
  // An empty array for each requested block fixes the order and leaves a block without estimates
  // as [] instead of missing.
  for (const std::string& b : names) blocks[b] = json::array();
  for (const ReportedEstimate& e : estimates) {
    const Quantity& q = e.quantity;
    json row = json::object();
    // Class, rater and category are left out, not null, where the quantity has none, so rows of
    // different blocks carry different keys. The parameter number, standard error and note below
    // are instead present in every row and null when there is none.
    if (q.cls > 0) row["class"] = q.cls;
    const std::string rater = quantity_rater(q, labels.raters);
    if (!rater.empty()) row["rater"] = rater;
    if (q.category > 0) {
      row["category"] = q.category;
      // Categories count from 1, so category 1 takes levels[0]; the test above keeps 0 from
      // reaching this index.
      row["level"] = labels.levels[static_cast<size_t>(q.category - 1)];
    }
    row["parameter"] = e.parameter > 0 ? json(e.parameter) : json(nullptr);
    row["estimate"] = e.estimate;
    row["se"] = e.se ? json(*e.se) : json(nullptr);
    row["se_note"] = e.se_note.empty() ? json(nullptr) : json(e.se_note);
    row["engine_estimate"] = e.engine_estimate;
    // A block missing from names is not dropped: the subscript adds its key after the requested
    // ones, and push_back turns the new null into an array.
    blocks[q.block].push_back(std::move(row));
  }
  return blocks;
}

json pattern_labels(const Labels& l, const std::vector<int>& pattern) {
  json labels = json::array();
  // Values above 0 are category numbers from 1. With levels A and B the pattern 2, 0, 1 becomes B,
  // null, A, so the array stays as long as the pattern and each rating keeps its place.
  for (int j : pattern) labels.push_back(j > 0 ? json(l.levels[static_cast<size_t>(j - 1)]) : json(nullptr));
  return labels;
}

// Appends to a row that already has its identifying columns; calling it earlier would put the
// class before them.
void add_classification(json& row, const PatternClass& pc) {
  row["class"] = pc.cls;
  row["probability"] = pc.probability;
  row["score"] = pc.score;
  row["posterior"] = pc.posterior;
}

namespace {

// Serves two blocks from the same stored cells. Both number a cell k + 1, so a row of frequencies
// can be matched with its row of classification by that number.
json cells(const FittedDirectory& m, bool classification) {
  json rows = json::array();
  for (size_t k = 0; k < m.cells.size(); ++k) {
    json row = {{"cell", k + 1}, {"pattern", pattern_labels(m.labels, m.cells[k])}, {"observed", m.observed[k]}};
    if (classification) {
      add_classification(row, m.classes[k]);
    } else {
      row["expected"] = m.expected[k];
      row["engine_expected"] = m.engine ? json(m.engine->expected[k]) : json(nullptr);
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// p(rater, class, category) of every rater, canonical class and category.
json response_probabilities(const FittedDirectory& m) {
  json rows = json::array();
  // Rater and category numbers count from 1 here too, hence the subtraction before each label is
  // looked up.
  for (const ResponseProbability& p : m.fit.responses)
    rows.push_back({{"rater", m.labels.raters[static_cast<size_t>(p.rater - 1)]},
                    {"class", p.cls},
                    {"level", m.labels.levels[static_cast<size_t>(p.category - 1)]},
                    {"probability", p.probability},
                    {"se", p.se ? json(*p.se) : json(nullptr)},
                    {"se_note", p.se_note.empty() ? json(nullptr) : json(p.se_note)}});
  return rows;
}

}  // namespace

nlohmann::ordered_json model_json(const FittedDirectory& m) {
  json j = {{"design", design(m)},
          {"fit", fit(m)},
          {"estimates", estimates(m)},
          {"classification_quality", local_fit(m)},
          {"bivariate_residuals", residuals(m)},
          {"frequencies", cells(m, false)},
          {"classification", cells(m, true)},
          {"response_probabilities", response_probabilities(m)},
          {"rater_accuracy", rater_accuracy_json(m.fit.accuracy, m.labels.raters)},
          {"agreement", agreement_json(m.agreement.agreement, m.labels.raters)},
          {"panel_design", panel_design_json(m.agreement.panel, m.labels.raters)}};
  // Without a bootstrap the key is absent, not null.
  if (m.bootstrap) j["bootstrap"] = bootstrap(m);
  return j;
}

json case_columns(const Labels& labels, const CaseRow& c) {
  json row = {{"line", c.line}};
  // An empty column name means the ratings had no such column, and the key is then left out of
  // every row.
  if (!labels.id.empty()) row["id"] = c.id;
  if (!labels.weights.empty()) row["weight"] = c.weight;
  row["pattern"] = pattern_labels(labels, c.pattern);
  return row;
}

nlohmann::ordered_json case_json(const FittedDirectory& m, const CaseRow& c, const PatternClass& pc) {
  json row = case_columns(m.labels, c);
  add_classification(row, pc);
  return row;
}

// The library's dump throws on invalid UTF-8. Testing the identifier beforehand turns that into an
// input error that names the file, the column and the line.
void check_case_text(const std::string& dir, const Labels& labels, const CaseRow& c) {
  if (!valid_utf8(c.id))
    throw input_error(path_in(dir, kCaseFile), 0, labels.id,
                      quoted(c.id) + " (line " + std::to_string(c.line) +
                          " of the ratings) is not UTF-8 text, which JSON cannot hold; export --csv writes it");
}

void write_export_json(const FittedDirectory& m, const std::function<void(std::string_view)>& out) {
  // This pass only checks. It costs a second reading in classify_cases below, but keeps a bad case
  // from leaving half a document in out.
  check_cases(m, [&](const CaseRow& c) { check_case_text(m.dir, m.labels, c); });
  write_with_cases(
      model_json(m),
      [&](const JsonRows& row) { classify_cases(m, [&](const CaseRow& c, const PatternClass& pc) { row(case_json(m, c, pc)); }); },
      out);
}

void write_with_cases(const json& document, const std::function<void(const JsonRows&)>& cases,
                      const std::function<void(std::string_view)>& out) {
  // The document as the library writes it, its cases last and a row at a
  // time: each row indented as the library indents an element of the
  // member's array.
  std::string text = document.dump(2);
  // The document must be an object with at least one member, because only then does its text end
  // in a line break and a brace. Cutting these two characters leaves the object open for one more
  // member.
  text.resize(text.size() - 2);  // its closing "\n}"
  out(text + ",\n  \"cases\": ");
  bool first = true;
  std::string piece;
  // piece is reused for each row, so the view passed to out holds only until the next row; out
  // must use or copy it before it returns.
  cases([&](const json& row) {
    // The separator goes before a row and not after it, so no row needs to know whether another
    // follows.
    piece = first ? "[\n    " : ",\n    ";
    first = false;
    // Line breaks inside strings are escaped by dump, so each one met here is layout, and
    // indenting after it cannot alter a value.
    for (char ch : row.dump(2)) ch == '\n' ? piece += "\n    " : piece += ch;
    out(piece);
  });
  // If no row came, the bracket was never opened, and an empty array is written whole.
  out(first ? "[]\n}\n" : "\n  ]\n}\n");
}

// Holds the complete text, cases included, in memory; write_export_json avoids that for large
// data.
std::string export_json(const FittedDirectory& m) {
  std::string text;
  write_export_json(m, [&](std::string_view piece) { text += piece; });
  return text;
}

}  // namespace vornfit

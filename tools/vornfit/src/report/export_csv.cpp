#include "report/export_csv.h"

#include <algorithm>
#include <map>
#include <utility>

#include "base/csv_table.h"
#include "base/files.h"
#include "base/number_text.h"
#include "report/export_json.h"
#include "report/trait_export.h"
#include "store/directory_files.h"
#include "store/outputs.h"

namespace vornfit {
namespace {

using json = nlohmann::ordered_json;

// One value; the tables spread lists before they come here.
std::string cell_text(const json& v) {
  if (v.is_null()) return "";
  if (v.is_boolean()) return v.get<bool>() ? "yes" : "no";
  if (v.is_number_float()) return shortest(v.get<double>());
  if (v.is_number()) return v.dump();
  if (v.is_string()) return csv_field(v.get<std::string>());
  return csv_field(v.dump());
}

// Spreads the array members into columns: "pattern" into one column per
// rater, "posterior" into one per class.
json flattened(const json& row, const std::vector<std::string>& raters) {
  json flat = json::object();
  for (const auto& [key, value] : row.items()) {
    if (!value.is_array()) {
      flat[key] = value;
      continue;
    }
    for (size_t k = 0; k < value.size(); ++k)
      flat[key == "pattern" ? raters[k] : key + "_" + std::to_string(k + 1)] = value[k];
  }
  return flat;
}

std::string csv_line(const std::vector<std::string>& cells) {
  std::string s;
  for (size_t k = 0; k < cells.size(); ++k) s += (k ? "," : "") + cells[k];
  return s + "\n";
}

// The header line and the line of a row, its arrays spread.
std::string header_line(const json& flat) {
  std::vector<std::string> head;
  for (const auto& [key, value] : flat.items()) head.push_back(csv_field(key));
  return csv_line(head);
}

std::string row_line(const json& flat) {
  std::vector<std::string> cells;
  for (const auto& [key, value] : flat.items()) cells.push_back(cell_text(value));
  return csv_line(cells);
}

// A table of rows that share their keys.
std::string table_of_rows(const json& rows, const std::vector<std::string>& raters) {
  std::string s;
  for (size_t r = 0; r < rows.size(); ++r) {
    const json flat = flattened(rows[r], raters);
    if (r == 0) s += header_line(flat);
    s += row_line(flat);
  }
  return s;
}

// cases.csv, a row at a time as `cases` hands them.
void write_cases(const std::function<void(const JsonRows&)>& cases, const std::vector<std::string>& raters,
                 FileWriter& out) {
  bool first = true;
  cases([&](const json& row) {
    const json flat = flattened(row, raters);
    if (std::exchange(first, false)) out.write(header_line(flat));
    out.write(row_line(flat));
  });
}

// The rows of a table of name, value pairs; a nested object's members are
// named "object.member", a list's elements "list.1", "list.2", ... (an empty
// list is one row with no value).
std::string value_rows(const json& object, const std::string& prefix) {
  std::string s;
  for (const auto& [key, value] : object.items()) {
    const std::string name = prefix + key;
    if (value.is_object()) {
      s += value_rows(value, name + ".");
    } else if (value.is_array() && !value.empty()) {
      for (size_t k = 0; k < value.size(); ++k) s += csv_field(name + "." + std::to_string(k + 1)) + "," + cell_text(value[k]) + "\n";
    } else {
      s += csv_field(name) + "," + (value.is_array() ? std::string() : cell_text(value)) + "\n";
    }
  }
  return s;
}

std::string table_of_values(const json& object) { return "name,value\n" + value_rows(object, ""); }

// The panel design's rows with their lists of raters as one cell each,
// names between semicolons ("A;C;F"), since their lengths differ.
json panel_rows(const json& panel) {
  json rows = panel["rows"];
  for (json& row : rows) {
    std::string names;
    for (const json& name : row["best_raters"]) names += (names.empty() ? "" : ";") + name.get<std::string>();
    row["best_raters"] = names;
  }
  return rows;
}

// The tables of the blocks rater_accuracy, agreement and panel_design
// (agreement_json.h).
void add_agreement_tables(std::map<std::string, std::string>& tables, const json& j, const std::vector<std::string>& raters) {
  tables["rater_accuracy.csv"] = table_of_rows(j["rater_accuracy"], raters);
  if (!j["agreement"]["pairs"].empty()) tables["pair_agreement.csv"] = table_of_rows(j["agreement"]["pairs"], raters);
  tables["fleiss_kappa.csv"] = table_of_values(j["agreement"]["fleiss_kappa"]);
  tables["panel_design.csv"] = table_of_rows(panel_rows(j["panel_design"]), raters);
}

// Writes whole tables (name, text) into `dir`; returns the lines that list them.
std::string write_tables(const std::map<std::string, std::string>& tables, const std::string& dir) {
  std::string said;
  for (const auto& [name, text] : tables) {
    refuse_needed_file(path_in(dir, name));
    said += "wrote " + path_in(dir, name) + "\n";
  }
  make_directory(dir);
  write_files(dir, {tables.begin(), tables.end()});
  return said;
}

// The tables and, when `cases`, cases.csv from the rows `rows` hands, a
// row at a time, into `dir` as one set; returns the lines that list them.
std::string write_tables_and_cases(std::map<std::string, std::string> tables, const std::string& dir, bool cases,
                                   const std::function<void(const JsonRows&)>& rows, const std::vector<std::string>& raters) {
  std::vector<std::string> names;
  for (const auto& [name, text] : tables) names.push_back(name);
  if (cases) names.push_back(kCaseFile);
  std::sort(names.begin(), names.end());
  std::string said;
  for (const std::string& name : names) {
    refuse_needed_file(path_in(dir, name));
    said += "wrote " + path_in(dir, name) + "\n";
  }
  make_directory(dir);
  FileSet set(dir, names);
  for (const std::string& name : names) {
    if (name == kCaseFile) write_cases(rows, raters, set.stream(name));
    else set.add(name, tables[name]);
  }
  set.commit();
  return said;
}

// design.csv and fit.csv of their values, a table of rows per block, and
// the agreement's tables when the export has its blocks.
std::string tables_of_blocks(const nlohmann::ordered_json& j, std::initializer_list<const char*> blocks,
                             const std::vector<std::string>& raters, const std::string& dir) {
  std::map<std::string, std::string> tables;
  tables["design.csv"] = table_of_values(j["design"]);
  tables["fit.csv"] = table_of_values(j["fit"]);
  if (j.contains("rater_accuracy")) add_agreement_tables(tables, j, raters);
  for (const char* block : blocks)
    if (!j[block].empty()) tables[std::string(block) + ".csv"] = table_of_rows(j[block], raters);
  return write_tables(tables, dir);
}

}  // namespace

std::string membership_csv(const nlohmann::ordered_json& j, const std::vector<std::string>& raters, const std::string& dir) {
  return tables_of_blocks(j, {"classes", "membership", "wald_tests", "cases"}, raters, dir);
}

std::string group_csv(const nlohmann::ordered_json& j, const std::vector<std::string>& raters, const std::string& dir) {
  return tables_of_blocks(j, {"groups", "class_probabilities", "parameters", "cases"}, raters, dir);
}

std::string export_csv(const FittedDirectory& m, const std::string& dir) {
  const json j = model_json(m);
  std::map<std::string, std::string> tables;
  tables["design.csv"] = table_of_values(j["design"]);
  tables["fit.csv"] = table_of_values(j["fit"]);
  tables["classification_quality.csv"] = table_of_values(j["classification_quality"]);
  if (!j["bivariate_residuals"].empty()) tables["bivariate_residuals.csv"] = table_of_rows(j["bivariate_residuals"], m.labels.raters);
  for (const auto& [block, rows] : j["estimates"].items())
    if (!rows.empty()) tables[block + ".csv"] = table_of_rows(rows, m.labels.raters);
  if (j.contains("bootstrap")) {
    json summary = j["bootstrap"];
    summary.erase("estimates");
    tables["bootstrap_summary.csv"] = table_of_values(summary);
    tables["bootstrap_estimates.csv"] = table_of_rows(j["bootstrap"]["estimates"], m.labels.raters);
  }
  tables["frequencies.csv"] = table_of_rows(j["frequencies"], m.labels.raters);
  tables["classification.csv"] = table_of_rows(j["classification"], m.labels.raters);
  tables["response_probabilities.csv"] = table_of_rows(j["response_probabilities"], m.labels.raters);
  add_agreement_tables(tables, j, m.labels.raters);
  // The cases are checked whole before the first table is written, and then
  // written a row at a time.
  const bool cases = check_cases(m) > 0;
  return write_tables_and_cases(
      tables, dir, cases,
      [&](const JsonRows& row) { classify_cases(m, [&](const CaseRow& c, const PatternClass& pc) { row(case_json(m, c, pc)); }); },
      m.labels.raters);
}

std::string trait_csv(const FittedTrait& m, const std::string& dir) {
  const json j = trait_json(m);
  std::map<std::string, std::string> tables;
  tables["design.csv"] = table_of_values(j["design"]);
  tables["fit.csv"] = table_of_values(j["fit"]);
  for (const auto& [block, rows] : j["estimates"].items())
    if (!rows.empty()) tables[block + ".csv"] = table_of_rows(rows, m.labels.raters);
  tables["frequencies.csv"] = table_of_rows(j["frequencies"], m.labels.raters);
  add_agreement_tables(tables, j, m.labels.raters);
  size_t cases = 0;
  score_cases(m, [&](const CaseRow&, const TraitScore&) { ++cases; });
  return write_tables_and_cases(
      tables, dir, cases > 0,
      [&](const JsonRows& row) { score_cases(m, [&](const CaseRow& c, const TraitScore& t) { row(trait_case_json(m, c, t)); }); },
      m.labels.raters);
}

}  // namespace vornfit

/*
 * Turns a covariate design into CSV text and reads such a table back for the cases of a directory.
 * Reading parses each row into an integer and finite doubles, then compares the integers, in
 * order, with the lines of the given cases. A table is returned only when its row n belongs to
 * case n, so a caller can index both alike.
 */
#include "store/covariate_file.h"

#include <charconv>
#include <cmath>

#include "base/csv_table.h"
#include "base/files.h"
#include "base/number_text.h"
#include "base/tool_error.h"
#include "store/directory_files.h"

namespace vornfit {

std::string covariate_file_text(const CovariateDesign& d, const std::vector<int>& lines) {
  std::string s = "line";
  for (const std::string& name : d.names) (s += ',') += csv_field(name);
  s += '\n';
  for (size_t n = 0; n < d.rows.size(); ++n) {
    // `lines` runs parallel to `d.rows` and must be at least as long, as the index is not checked
    // here.
    s += std::to_string(lines[n]);
    for (double v : d.rows[n]) (s += ',') += shortest(v);
    s += '\n';
  }
  return s;
}

std::optional<CovariateTable> read_covariates(const std::string& dir, const std::vector<CaseRow>& cases) {
  const std::string path = path_in(dir, kCovariateFile);
  const std::optional<std::string> bytes = read_file_if_present(path);
  if (!bytes) return std::nullopt;
  const CsvTable t = parse_csv(path, *bytes);
  if (t.header.fields.size() < 2 || t.header.fields[0] != "line")
    throw input_error(path, t.header.line, "", "not a table of covariates (line, then a column per covariate)");
  CovariateTable c;
  c.names.assign(t.header.fields.begin() + 1, t.header.fields.end());
  for (const CsvRow& row : t.rows) {
    const std::string& f = row.fields[0];
    int line = 0;
    const auto [end, error] = std::from_chars(f.data(), f.data() + f.size(), line);
    // from_chars stops without an error at the first character it cannot use, so "12a" parses as
    // 12 and only the test of the end pointer refuses it.
    if (error != std::errc() || end != f.data() + f.size()) throw input_error(path, row.line, "line", quoted(f) + " is not a line number");
    std::vector<double> values;
    for (size_t k = 1; k < row.fields.size(); ++k) {
      const std::string& v = row.fields[k];
      double x = 0;
      const auto [at, bad] = std::from_chars(v.data(), v.data() + v.size(), x);
      // from_chars also accepts "inf" and "nan", which is why finiteness is tested apart.
      if (bad != std::errc() || at != v.data() + v.size() || !std::isfinite(x))
        throw input_error(path, row.line, t.header.fields[k], quoted(v) + " is not a number");
      values.push_back(x);
    }
    c.lines.push_back(line);
    c.rows.push_back(std::move(values));
  }
  // Equal sizes come first, so the loop cannot index past the end of `c.lines`.
  bool agree = c.lines.size() == cases.size();
  for (size_t n = 0; agree && n < cases.size(); ++n) agree = c.lines[n] == cases[n].line;
  if (!agree)
    throw ToolError(path + ": its rows are not the cases of " + kCaseFile + " beside it; run vornfit prepare again");
  return c;
}

}  // namespace vornfit

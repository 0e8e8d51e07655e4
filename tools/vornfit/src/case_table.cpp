/*
 * Writes the kept cases as CSV text and reads them back into rows of category numbers. Both
 * directions share one convention: the first column is the source line, and an empty field stands
 * for a missing rating, held as 0 in memory.
 */
#include "case_table.h"

#include <charconv>

#include "csv_table.h"
#include "export_csv.h"
#include "files.h"
#include "tool_error.h"

namespace vornfit {

std::string cases_text(const Ratings& r) {
  std::string s = "line";
  for (const std::string& rater : r.raters) (s += ',') += csv_field(rater);
  s += "\n";
  for (size_t n = 0; n < r.cases.size(); ++n) {
    s += std::to_string(r.lines[n]);
    for (int j : r.cases[n]) (s += ',') += j > 0 ? std::to_string(j) : std::string();
    s += "\n";
  }
  return s;
}

std::vector<CaseRow> read_cases(const std::string& dir, int NITEM, int NCAT) {
  const std::string path = path_in(dir, "cases.csv");
  const std::optional<std::string> bytes = read_file_if_present(path);
  if (!bytes) return {};
  const CsvTable t = parse_csv(path, *bytes);
  // One column per rater plus the line number: 5 raters need 6 fields.
  if (t.header.fields.size() != static_cast<size_t>(NITEM) + 1)
    throw input_error(path, t.header.line, "", "not the cases of this design of " + std::to_string(NITEM) + " raters");
  std::vector<CaseRow> cases;
  for (const CsvRow& row : t.rows) {
    CaseRow c;
    for (size_t k = 0; k < row.fields.size(); ++k) {
      const std::string& f = row.fields[k];
      int v = 0;
      const auto [end, error] = std::from_chars(f.data(), f.data() + f.size(), v);
      const bool missing = k > 0 && f.empty();
      // The whole field must be a number, so "3x" fails on the end pointer. An explicit 0 is
      // refused as a category; an empty rating passes with v still 0.
      if (!missing && (error != std::errc() || end != f.data() + f.size() || v < (k > 0 ? 1 : 0) || (k > 0 && v > NCAT)))
        throw input_error(path, row.line, t.header.fields[k], "\"" + f + "\" is not " + (k > 0 ? "a category" : "a line number"));
      if (k == 0) c.line = v;
      else c.pattern.push_back(v);
    }
    cases.push_back(std::move(c));
  }
  return cases;
}

}  // namespace vornfit

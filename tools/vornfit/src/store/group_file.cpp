/*
 * Writes the group of each case as a two-column CSV and codes the groups anew when it reads them
 * back. Each row is first checked by itself, then the rows are matched with the given cases, and
 * only then do the names and case weights go to a GroupCoder, whose result is returned.
 */
#include "store/group_file.h"

#include <charconv>

#include "base/csv_table.h"
#include "base/files.h"
#include "base/tool_error.h"
#include "data/ratings.h"
#include "store/directory_files.h"

namespace vornfit {

std::string group_file_text(const GroupColumn& g, const std::vector<int>& lines) {
  std::string s = "line," + csv_field(g.column) + "\n";
  for (size_t n = 0; n < g.of_case.size(); ++n) s += std::to_string(lines[n]) + "," + csv_field(g.levels[g.of_case[n]]) + "\n";
  return s;
}

std::optional<GroupColumn> read_groups(const std::string& dir, const std::vector<CaseRow>& cases) {
  const std::string path = path_in(dir, kGroupFile);
  const std::optional<std::string> bytes = read_file_if_present(path);
  if (!bytes) return std::nullopt;
  const CsvTable t = parse_csv(path, *bytes);
  if (t.header.fields.size() != 2 || t.header.fields[0] != "line")
    throw input_error(path, t.header.line, "", "not a table of groups (line, then the group column)");
  std::vector<int> lines;
  for (const CsvRow& row : t.rows) {
    const std::string& f = row.fields[0];
    int line = 0;
    const auto [end, error] = std::from_chars(f.data(), f.data() + f.size(), line);
    if (error != std::errc() || end != f.data() + f.size()) throw input_error(path, row.line, "line", quoted(f) + " is not a line number");
    if (is_missing(row.fields[1])) throw input_error(path, row.line, t.header.fields[1], "the group is missing");
    lines.push_back(line);
  }
  bool agree = lines.size() == cases.size();
  for (size_t n = 0; agree && n < cases.size(); ++n) agree = lines[n] == cases[n].line;
  if (!agree) throw ToolError(path + ": its rows are not the cases of " + kCaseFile + " beside it; run vornfit prepare again");
  GroupCoder coder(path, t.header.fields[1]);
  // Must follow the agreement check: only then is `cases[n].weight` the weight of row n.
  for (size_t n = 0; n < cases.size(); ++n) coder.add(t.rows[n].fields[1], cases[n].weight);
  return coder.groups();
}

}  // namespace vornfit

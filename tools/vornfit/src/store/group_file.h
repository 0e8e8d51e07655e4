// DIR/groups.csv, written by prepare --group: a header "line,COLUMN", then
// per row of cases.csv, in its order, its line in the CSV file and its
// group as the data have it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "data/groups.h"
#include "store/case_table.h"

namespace vornfit {

std::string group_file_text(const GroupColumn& g, const std::vector<int>& lines);

// The groups of DIR (levels sorted, as prepare takes them); none when it
// has no groups.csv. Throws ToolError, naming the line, for a row that is
// not a line and a group, for fewer than two groups or more than
// kMostGroups, and for a table whose lines are not those of cases.csv
// (`cases`), row by row.
std::optional<GroupColumn> read_groups(const std::string& dir, const std::vector<CaseRow>& cases);

}  // namespace vornfit

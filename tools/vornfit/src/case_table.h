// DIR/cases.csv: the cases in the CSV file's order, written by prepare so that
// export can classify each one: a header "line,RATER,...", then per kept row
// its line in the CSV file and the category number (1..NCAT) of every rater,
// an empty field for a missing rating.
#pragma once

#include <string>
#include <vector>

#include "ratings.h"

namespace vornfit {

struct CaseRow {
  int line = 0;
  std::vector<int> pattern;  // category of rater i at index i - 1; 0 for a missing rating
};

std::string cases_text(const Ratings& r);

// The cases of DIR; none for a directory prepared before prepare wrote them.
// Throws ToolError, naming the line, for a row that is not NITEM categories
// 1..NCAT.
std::vector<CaseRow> read_cases(const std::string& dir, int NITEM, int NCAT);

}  // namespace vornfit

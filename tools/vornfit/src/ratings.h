// The ratings of a CSV table: one case per row, one rater per chosen column,
// every rating turned into its category number 1..NCAT. Categories are the
// integers 1, 2, ... as written, or the labels given in order (--levels).
// A missing rating (an empty field, NA or .) is category 0: the case is kept
// with the ratings it has, unless incomplete cases are to be dropped. A row
// with no rating at all is dropped.
#pragma once

#include <string>
#include <vector>

#include "csv_table.h"

namespace vornfit {

struct RatingOptions {
  std::vector<std::string> columns;  // rater columns by header name; empty: every column
  std::vector<std::string> levels;   // category labels in order; empty: integer categories
  bool drop_incomplete = false;      // drop every row with a missing rating
  char separator = kSeparatorFromHeader;  // between fields; by default found from the header
};

struct Ratings {
  std::string file;
  std::vector<std::string> raters;  // column names, in the order used
  std::vector<std::string> levels;  // label of category j at index j - 1
  std::vector<std::vector<int>> cases;  // cases[n][i]: category of rater i, 0 when missing
  std::vector<int> lines;               // CSV line of each case
  std::vector<int> dropped;             // CSV lines of the rows left out for a missing rating
  std::vector<int> empty;               // CSV lines of the rows without any rating, left out
  long missing = 0;                     // missing ratings of the cases kept

  int NITEM() const { return static_cast<int>(raters.size()); }
  int NCAT() const { return static_cast<int>(levels.size()); }
};

// Throws ToolError naming file, line and column for a rating outside the
// levels, and for raters, categories or possible patterns beyond the
// program's limits (30 raters, 2 to 9 categories, NCAT^NITEM up to
// 2147483647), an unknown or repeated column, a rater column whose name
// the header gives twice, or no complete row.
Ratings read_ratings(const CsvTable& table, const RatingOptions& options);

}  // namespace vornfit

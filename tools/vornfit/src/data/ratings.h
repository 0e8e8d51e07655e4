// The ratings of a CSV file: one case per row, one rater per chosen column,
// every rating turned into its category number 1..NCAT. Categories are the
// integers 1, 2, ... as written, or the labels given in order (--levels).
// A missing rating (an empty field, NA or .) is category 0: the case is kept
// with the ratings it has, unless incomplete cases are to be dropped. A row
// with no rating at all is dropped. The file is read a row at a time and
// each case handed over as it is read, so that memory does not grow with
// the cases.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/csv_table.h"

namespace vornfit {

struct RatingOptions {
  std::vector<std::string> columns;  // rater columns by header name; empty: every column
  std::vector<std::string> levels;   // category labels in order; empty: integer categories
  bool drop_incomplete = false;      // drop every row with a missing rating
  char separator = kSeparatorFromHeader;  // between fields; by default found from the header
};

// What the reading found, besides the cases themselves.
struct Ratings {
  std::string file;
  std::vector<std::string> raters;  // column names, in the order used
  std::vector<std::string> levels;  // label of category j at index j - 1
  long cases = 0;                   // cases kept
  std::vector<int> dropped;         // CSV lines of the rows left out for a missing rating
  std::vector<int> empty;           // CSV lines of the rows without any rating, left out
  long missing = 0;                 // missing ratings of the cases kept

  int NITEM() const { return static_cast<int>(raters.size()); }
  int NCAT() const { return static_cast<int>(levels.size()); }
};

// Receives each case kept, in the file's order: its CSV line and the
// category of every rater, 0 when missing.
using CaseHandler = std::function<void(int line, const std::vector<int>& pattern)>;

// The ratings of the CSV file at `path`. Throws ToolError naming file, line
// and column for a rating outside the levels, for raters or categories
// beyond vornfit's limits (design_limits.h), an unknown or repeated column,
// a rater column whose name the header gives twice, or no complete row; a
// refusal at a row comes after the cases before it were handed over.
Ratings read_ratings(const std::string& path, const RatingOptions& options, const CaseHandler& each_case);
// The same of CSV bytes in memory, named `file` in messages.
Ratings read_ratings(const std::string& file, std::string_view bytes, const RatingOptions& options,
                     const CaseHandler& each_case);

}  // namespace vornfit

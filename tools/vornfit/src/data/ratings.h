// The ratings of a CSV file: one case per row, one rater per chosen column,
// every rating turned into its category number 1..NCAT. Categories are the
// integers 1, 2, ... as written, or the labels given in order (--levels).
// A missing rating (an empty field, NA or .) is category 0: the case is kept
// with the ratings it has, unless incomplete cases are to be dropped. A row
// with no rating at all is dropped. A row may stand for many cases: a column
// of frequencies (--weights) gives how many, as agreement tables hold them.
// An identifier column (--id) is carried along, never rated. The file is
// read a row at a time and each case handed over as it is read, so that
// memory does not grow with the cases.
#pragma once

#include <functional>
#include <span>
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
  std::string id{};       // column of case identifiers carried into the cases; empty: none
  std::string weights{};  // column of frequencies 0, 1, 2, ... of the rows; empty: one case a row
  std::vector<std::string> covariates{};  // columns carried into the cases as their covariates, never rated
  std::string group{};  // column carried into the cases as their group, never rated; empty: none
};

// What the reading found, besides the cases themselves.
struct Ratings {
  std::string file;
  std::vector<std::string> raters;  // column names, in the order used
  std::vector<std::string> levels;  // label of category j at index j - 1
  std::string id, weights;          // the options' columns, empty when not given
  long cases = 0;                   // cases kept: their rows' frequencies added up
  long rows = 0;                    // rows kept
  std::vector<int> dropped;         // CSV lines of the rows left out for a missing rating
  std::vector<int> empty;           // CSV lines of the rows without any rating, left out
  long missing = 0;                 // missing ratings of the cases kept

  int NITEM() const { return static_cast<int>(raters.size()); }
  int NCAT() const { return static_cast<int>(levels.size()); }
};

// A row kept, as it is handed over: its CSV line, the category of every
// rater (0 when missing), the cases it stands for and its identifier
// (empty without --id), and its covariate fields as written (those of
// RatingOptions::covariates, in their order) and group field.
inline const std::string kNoGroup;
struct ReadCase {
  int line = 0;
  const std::vector<int>& pattern;
  long weight = 1;
  const std::string& id;
  std::span<const std::string> covariates{};
  const std::string& group = kNoGroup;
};
// Whether a field is a missing value: empty, NA or ".".
bool is_missing(const std::string& field);

// Receives each row kept, in the file's order.
using CaseHandler = std::function<void(const ReadCase&)>;

// The ratings of the CSV file at `path`. Throws ToolError naming file, line
// and column for a rating outside the levels, for raters or categories
// beyond vornfit's limits (design_limits.h), an unknown or repeated column,
// a rater column whose name the header gives twice, a frequency that is no
// whole number 0, 1, 2, ..., or no complete row; a refusal at a row comes
// after the cases before it were handed over. Without --columns, a column
// that looks like an identifier is refused before any case is handed over
// (looks_like_identifier).
Ratings read_ratings(const std::string& path, const RatingOptions& options, const CaseHandler& each_case);
// The same of CSV bytes in memory, named `file` in messages.
Ratings read_ratings(const std::string& file, std::string_view bytes, const RatingOptions& options,
                     const CaseHandler& each_case);

// Why a column looks like an identifier rather than a rater, from its header
// `name`, its `values` (non-missing fields) and how many of them are
// `distinct` (counted up to kMostCategories + 1): an empty or id-like name
// ("id", "case_id", "subjectID"), every value distinct over 10 values or
// more, or more distinct values than vornfit's categories. Empty for a
// column that looks like a rater's.
std::string identifier_reason(const std::string& name, long distinct, long values);

}  // namespace vornfit

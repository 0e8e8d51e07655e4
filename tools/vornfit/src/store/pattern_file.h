// DIR/patterns.csv: the data of a directory whose ratings vorn's data file
// cannot hold (some are missing). A header of the rater names and
// "frequency", then one row per distinct pattern: its categories 1..NCAT,
// an empty field for a missing rating, and its frequency.
#pragma once

#include <string>
#include <vector>

#include "data/pattern_table.h"
#include "store/directory_files.h"

namespace vornfit {

// Why a stepit fit of such data is refused.
inline constexpr const char* kEngineCannotFit =
    "the engine's search cannot fit these patterns (a rating is missing, or its tables do not hold them); "
    "fit with --method lbfgs";

std::string pattern_file_text(const PatternTable& t, const std::vector<std::string>& raters);

// Throws ToolError naming the file, line and column for a field that is not
// a category 1..NCAT (or empty), or a frequency that is not a positive
// whole number.
PatternTable read_pattern_file(const std::string& path, const std::string& bytes, int NCAT);

}  // namespace vornfit

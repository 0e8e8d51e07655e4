// DIR/covariates.csv, written by prepare --covariates: a header
// "line,COLUMN,..." of the design's columns (covariates.h), then per row of
// cases.csv, in its order, its line in the CSV file and its covariates.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "data/covariates.h"
#include "store/case_table.h"

namespace vornfit {

struct CovariateTable {
  std::vector<std::string> names;
  std::vector<int> lines;
  std::vector<std::vector<double>> rows;
};

std::string covariate_file_text(const CovariateDesign& d, const std::vector<int>& lines);

// The covariates of DIR; none when it has no covariates.csv. Throws
// ToolError, naming the line, for a row that is not a line and a finite
// number per column, and for a table whose lines are not those of
// cases.csv (`cases`), row by row.
std::optional<CovariateTable> read_covariates(const std::string& dir, const std::vector<CaseRow>& cases);

}  // namespace vornfit

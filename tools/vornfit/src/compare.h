// compare: every model of a grid (classes x threshold model x measurement
// error x ogive) fitted to the same ratings from the same starts as fit
// would use, ranked by BIC: models whose best fit is proper first, then
// those whose best fit is flagged (fit_check.h), each by BIC.
#pragma once

#include <string>
#include <vector>

#include "fit_command.h"
#include "model.h"
#include "model_fit.h"
#include "parallel_fit.h"
#include "ratings.h"

namespace vornfit {

// "1-4" or "1,3"; "per-rater,bias" or "all"; "free,equal" or "all";
// "normal,logistic" or "all". Throws ToolError naming the option.
std::vector<Model> parse_grid(const std::string& classes, const std::string& thresholds, const std::string& errors,
                              const std::string& ogives);

struct CompareOptions {
  RatingOptions ratings;
  std::vector<Model> grid;
  FitOptions fit;
  std::string csv_path = "compare.csv";
};

// One row of the table: a model, its best fit and what vornfit makes of it.
struct ComparedModel {
  Model model;
  FitResult best;
  ModelFit fit;
};

// Ranked as above, ties in grid order.
std::string comparison_table(const std::vector<ComparedModel>& rows);
std::string comparison_csv(const std::vector<ComparedModel>& rows);

// Fits the grid, writes the CSV and returns the table, with a line for each
// model left out because it is beyond the program's limits.
std::string compare(const std::string& csv_path, const CompareOptions& options, const Progress& progress);

}  // namespace vornfit

// compare: every model of a grid (classes x threshold model x measurement
// error x ogive) fitted to the same ratings from the same starts as fit
// would use, ranked by BIC: models whose best fit is proper first, then
// those whose best fit is flagged (fit_check.h), each by BIC.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "data/rating_data.h"
#include "inference/blrt.h"
#include "inference/compared_model.h"
#include "inference/multi_start.h"
#include "model/membership.h"
#include "model/model.h"

namespace vornfit {

// "1-4" or "1,3"; "per-rater,bias" or "all"; "free,equal" or "all";
// "normal,logistic" or "all". Throws ToolError naming the option.
std::vector<Model> parse_grid(const std::string& classes, const std::string& thresholds, const std::string& errors,
                              const std::string& ogives);

// The grid with the latent structures of `latent`: "classes", "trait" or
// both ("classes,trait" or "all"); a trait model for each threshold model,
// measurement error and ogive of the grid, after the class models. Throws
// ToolError naming --latent.
std::vector<Model> with_latent(const std::vector<Model>& grid, const std::string& latent);

struct CompareOptions {
  RatingOptions ratings;
  std::vector<Model> grid;
  FitOptions fit;
  BlrtOptions blrt;  // replicates 0: no test
  std::string csv_path = "compare.csv";
  bool csv_path_given = false;  // named by -o, else the default in the working directory
  std::string plot_path;  // the page of compare_plot.h, when not empty
  // With ratings.covariates: how they enter the class probabilities of the
  // models fitted with them (covariate_compare.h).
  MembershipForm membership = MembershipForm::multinomial;
  // With ratings.group: the CSV file of the invariance ladder (group_compare.h).
  std::string groups_csv_path = "compare-groups.csv";
};

// The model of the grid that `m` is the same as for data of NCAT categories:
// with 2 categories the simple bias model is thresholds per rater; with one
// class and thresholds per rater the model is the independence model,
// whatever the measurement error and the ogive.
Model equivalent_model(const Model& m, int NCAT);

// Ranked as above, ties in grid order.
std::string comparison_table(const std::vector<ComparedModel>& rows);
std::string comparison_csv(const std::vector<ComparedModel>& rows);

// The grid fitted to the ratings, ranked as above, with a line in `notes` for
// each model left out because it is beyond the program's limits or the
// same as one before it, and the BLRT of each step of classes when asked for:
// every model shown is tested against its own model of one class fewer,
// which is fitted for the test when it is shown as another.
struct Comparison {
  std::vector<ComparedModel> rows;
  std::string notes;
};
// `grid_done` is given the grid's rows before the BLRT starts.
Comparison compare_models(const RatingData& d, const CompareOptions& options, const Progress& progress,
                          const std::function<void(const Comparison&)>& grid_done = nullptr);

// Fits the grid, writes the CSV and returns the table (with covariates,
// then covariate_table), after the warnings of
// unused_category_warnings (rating_data.h), with a line for each
// model left out because it is beyond the program's limits or the same as
// one before it, the BLRT of each step of classes when asked for, and a
// warning when the lowest BIC is at the most classes the grid has.
std::string compare(const std::string& csv_path, const CompareOptions& options, const Progress& progress);

}  // namespace vornfit

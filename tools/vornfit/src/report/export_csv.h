// export --csv: the fitted model as tidy tables, one CSV file per block, in
// one directory: design.csv and fit.csv (name, value), locations.csv,
// class_probabilities.csv, measurement_error.csv, biases.csv (simple bias
// model only), thresholds.csv, frequencies.csv and classification.csv (one
// row per stored cell, one column per rater), response_probabilities.csv and
// cases.csv (one row per case). One value per cell: a list becomes columns
// (one per rater or class) or rows "name.1", "name.2", .... Numbers are
// written with the fewest digits that read back as the same double.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "inference/fitted_directory.h"
#include "inference/trait_directory.h"

namespace vornfit {

// Writes the tables and returns the lines that list them.
std::string export_csv(const FittedDirectory& m, const std::string& dir);

// The tables of a model with covariates (membership_export.h): design.csv
// and fit.csv (name, value), classes.csv, membership.csv, wald_tests.csv,
// rater_accuracy.csv, pair_agreement.csv, fleiss_kappa.csv,
// panel_design.csv and cases.csv.
// The same for a model of groups (group_export.h): design.csv, fit.csv,
// groups.csv, class_probabilities.csv, parameters.csv, rater_accuracy.csv,
// pair_agreement.csv, fleiss_kappa.csv, panel_design.csv and cases.csv.
std::string group_csv(const nlohmann::ordered_json& j, const std::vector<std::string>& raters, const std::string& dir);
std::string membership_csv(const nlohmann::ordered_json& j, const std::vector<std::string>& raters, const std::string& dir);

// The tables of the latent trait (trait_export.h): design.csv, fit.csv,
// measurement_error.csv, biases.csv, thresholds.csv, frequencies.csv (each
// observed pattern with its EAP score and SD), rater_accuracy.csv,
// pair_agreement.csv, fleiss_kappa.csv, panel_design.csv and cases.csv
// (every case with its EAP score and SD).
std::string trait_csv(const FittedTrait& m, const std::string& dir);

}  // namespace vornfit

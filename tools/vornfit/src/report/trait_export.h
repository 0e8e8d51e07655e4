// export --json of the latent trait's directory (trait_directory.h): one
// JSON document.
//   design          title, source, raters, levels, "latent": "trait", the
//                   rule's nodes, categories, the rater model, cases,
//                   patterns
//   fit             log-likelihood, G2, X2, parameters (the dimension), df,
//                   AIC, BIC, aBIC, CAIC, flags, local rank, evaluations,
//                   converged
//   estimates       measurement_error, biases, thresholds, as a class
//                   fit's (export_json.h), on the trait's own scale
//   frequencies     every observed pattern: observed, expected, its EAP
//                   score and posterior SD
//   rater_accuracy, agreement, panel_design  (agreement_json.h): the
//                   raters' correlations with the trait, their agreement,
//                   the reliability of the EAP score by the panel's size
//   cases           last, every case of DIR/cases.csv: its line, ratings by
//                   label, EAP score and SD, written a row at a time
#pragma once

#include <functional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "inference/trait_directory.h"

namespace vornfit {

// The document without its cases.
nlohmann::ordered_json trait_json(const FittedTrait& m);
// The row of one case.
nlohmann::ordered_json trait_case_json(const FittedTrait& m, const CaseRow& c, const TraitScore& t);
// Hands the document to `out` a piece at a time, its cases read and
// checked first (write_export_json).
void write_trait_json(const FittedTrait& m, const std::function<void(std::string_view)>& out);

}  // namespace vornfit

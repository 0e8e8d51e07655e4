// export --json: the fitted model as one JSON document (nlohmann::json).
//   design          title, source, raters, levels, classes, categories,
//                   model options, cases, cells, data form
//   fit             G2, X2, parameters, DF, X2/DF, log-likelihood, AIC,
//                   Schwarz, evaluations, converged, error_matrix
//   estimates       by block: locations, class_probabilities,
//                   measurement_error, biases, thresholds; each with its
//                   parameter number and standard error (null when none)
//   frequencies     every stored cell: pattern (by the labels), observed,
//                   expected
//   classification  every stored cell: assigned class, its probability,
//                   score and the posterior probability of every class
//   response_probabilities  p(rater, class, level), canonical classes
//   rater_accuracy, agreement, panel_design  (agreement_json.h)
//   bootstrap       after vornfit bootstrap: the p-values and every
//                   estimate's bootstrap spread
//   cases           last, every case of DIR/cases.csv in the CSV's order:
//                   its line, ratings by label, and its classification as
//                   above, written a row at a time
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "inference/case_classification.h"
#include "inference/fitted_directory.h"

namespace vornfit {

// The document without its cases.
nlohmann::ordered_json model_json(const FittedDirectory& m);
// The fit's likelihood, criteria, flags and local rank.
nlohmann::ordered_json criteria_json(const FitAnalysis& f);
// The estimates by block, the blocks `blocks` in their order: each row its
// class or rater, category and level, parameter number, estimate, standard
// error (null when none) with its note, and the engine's estimate.
nlohmann::ordered_json estimates_json(const std::vector<ReportedEstimate>& estimates, const Labels& labels,
                                      const std::vector<std::string>& blocks);
// Hands `document` to `out` with a last member "cases", whose rows `cases`
// hands to its argument one at a time, each written as it comes; the
// document indented as the library indents it.
using JsonRows = std::function<void(const nlohmann::ordered_json&)>;
void write_with_cases(const nlohmann::ordered_json& document, const std::function<void(const JsonRows&)>& cases,
                      const std::function<void(std::string_view)>& out);
// The row of one case.
nlohmann::ordered_json case_json(const FittedDirectory& m, const CaseRow& c, const PatternClass& pc);
// A case's line, identifier and weight (when labels.json names their
// columns) and pattern.
nlohmann::ordered_json case_columns(const Labels& labels, const CaseRow& c);
// Throws ToolError for a case whose identifier is not UTF-8 text, which
// JSON cannot hold.
void check_case_text(const std::string& dir, const Labels& labels, const CaseRow& c);
// A pattern by its labels, null for a missing rating.
// The fields every export's design begins with: title, source, raters,
// levels, classes, categories, thresholds, equal_error, ogive.
nlohmann::ordered_json design_fields(const ControlFile& c, const Labels& l, const RatingModel& m);

nlohmann::ordered_json pattern_labels(const Labels& l, const std::vector<int>& pattern);
// A row's class, its probability, score and posterior.
void add_classification(nlohmann::ordered_json& row, const PatternClass& pc);
// Hands the document to `out` a piece at a time, so that its memory does
// not grow with the cases. Every case is read and checked before the first
// piece: throws ToolError for a damaged cases.csv, or an identifier that is
// not UTF-8 text, before it writes any.
void write_export_json(const FittedDirectory& m, const std::function<void(std::string_view)>& out);
std::string export_json(const FittedDirectory& m);

}  // namespace vornfit

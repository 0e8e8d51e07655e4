// The fitted model of a directory, for export and plot, from INPUT.best and
// the data beside it. A fit the engine can run (DIR/DATA) is run once more
// in memory (the engine is deterministic, so this is the very run whose
// report is DIR/OUTPUT) for the engine's own figures; the estimate is the
// one fit chose, from DIR/estimate.json (a directory fitted before it was
// kept has the engine's run's own).
// vornfit's own statistics are computed from the parameter vector, and
// nothing here is bounded by the engine's capacities.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "inference/bootstrap.h"
#include "inference/fit_agreement.h"
#include "inference/fit_analysis.h"
#include "model/pattern_class.h"
#include "model/rating_model.h"
#include "store/control_file.h"
#include "store/labels.h"

namespace vornfit {

// The engine's own figures of its run, as OUTPUT prints them.
struct EngineReport {
  double lnl = 0, aic = 0, schwarz = 0;  // the log-likelihood without its constant, AIC, the Schwarz criterion
  int32_t df = 0;                        // possible patterns - parameters - 1, in 32-bit arithmetic
  double G2 = 0, X2 = 0;  // the objective's, expected frequencies floored
  int parameters = 0;     // the engine's count of estimated parameters
  std::vector<double> expected;  // per stored cell, floored
};

struct FittedDirectory {
  std::string dir;
  Labels labels;
  ControlFile control;  // INPUT.best
  int evaluations = 0;
  bool converged = false;
  std::optional<EngineReport> engine;  // when the engine made the fit
  RatingModel model;
  std::vector<double> parm;  // the final parameter vector, PARM(K) at index K - 1
  std::optional<int> dimension;  // the model's dimension as the fit found it (estimate.json)
  FitAnalysis fit;
  FitAgreement agreement;  // with the panel of --panel, when it is given; empty when skipped
  // The canonical estimates, classes in canonical order, for the figures.
  ModelPoint canonical;
  // The stored cells: the engine's (a full table keeps its empty cells), or
  // the observed patterns (0 for a missing rating). Per cell, its observed
  // and its expected frequency (of the cases that share its missingness
  // pattern) and the classification of its pattern.
  std::vector<std::vector<int>> cells;
  std::vector<double> observed;
  std::vector<double> expected;
  std::vector<PatternClass> classes;
  // The summary of DIR/bootstrap.csv, when vornfit bootstrap has written it
  // from this fit; else why a bootstrap.csv there was left out.
  std::optional<BootstrapSummary> bootstrap;
  std::string bootstrap_left_out;

  int NCELL() const { return static_cast<int>(cells.size()); }
  // The data form of the fitted file: the engine's KDATA, or the pattern list.
  int32_t KDATA() const { return engine ? control.KDATA : 1; }
  // The canonical estimates of one block, in their order.
  std::vector<const ReportedEstimate*> block(const std::string& name) const;
  // The column names of the estimates (canonical.h), in their order.
  std::vector<std::string> estimate_names() const;
  // Canonical class c's location and probability.
  double location(int c) const { return canonical.location[static_cast<size_t>(c - 1)]; }
  double probability(int c) const { return canonical.prob[static_cast<size_t>(c - 1)]; }
  // Rater i's threshold to category j with its bias, on the canonical scale.
  double threshold(int i, int j) const;
  // Whether canonical class c's location is on the search's limit.
  bool location_on_limit(int c) const;
  // The rater a set number stands for, or "all" for a common value.
  std::string set_name(const Quantity& q) const;
};

// What names the fit of DIR: the SHA-256 of its INPUT.best, estimate.json
// and data file. A bootstrap.csv carries it.
std::string fit_identity(const std::string& dir);

// Throws ToolError when DIR has no fit (INPUT.best), when the fit was not of
// the INPUT and data beside it (fit_record.h), when its OUTPUT is not
// the report of INPUT.best and DATA (files changed since vornfit fit), or
// when its bootstrap.csv is not a bootstrap of this model. A bootstrap.csv
// of another fit (fit ran again since) is left out, and said so in
// bootstrap_left_out. `panel`: the raters of the panel design's chosen
// list, by name with commas between (named_raters, as --panel).
// `agreement`: whether to compute the raters' agreement and the panel
// design, which a command that only refits the model (bootstrap) skips.
enum class WithAgreement { yes, no };
FittedDirectory load_fitted_directory(const std::string& dir, const std::string& panel = "",
                                      WithAgreement agreement = WithAgreement::yes);

// Says on standard error, as a warning, why the directory's bootstrap.csv
// was left out, if it was.
void warn_of_left_out_bootstrap(const FittedDirectory& m);

}  // namespace vornfit

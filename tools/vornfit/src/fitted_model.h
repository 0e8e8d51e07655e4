// The fitted model of a directory, for export and plot: the winning fit is
// made once more in memory from INPUT.best and DATA (the engine is
// deterministic, so this is the very run whose report is DIR/OUTPUT), the
// run state at its end is read at full precision, and vornfit's own
// statistics are computed from its parameter vector.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bootstrap.h"
#include "labels.h"
#include "model_fit.h"
#include "pattern_class.h"
#include "rating_model.h"
#include "report/fit_statistics.h"
#include "state/run_state.h"

namespace vornfit {

struct FittedModel {
  std::string dir;
  Labels labels;
  std::unique_ptr<vorn::RunState> st;  // as the winning run left it; its files are gone
  // The same fit on the canonical scale, its classes in canonical order
  // (run_view.h), for the figures.
  std::unique_ptr<vorn::RunState> canonical;
  bool converged = false;
  // Whether the engine made the fit; else st only shows the gradient
  // fitter's (run_view.h) and `engine` is empty.
  bool engine_run = false;
  vorn::FitStatistics engine{};        // the engine's own figures, as OUTPUT prints them
  RatingModel model;
  std::vector<double> parm;            // the final parameter vector, PARM(K) at index K - 1
  ModelFit fit;
  // Per stored cell (cell - 1): the model's own expected frequency and the
  // classification of its pattern.
  std::vector<double> expected;
  std::vector<PatternClass> classes;
  // The summary of DIR/bootstrap.csv, when vornfit bootstrap has written it.
  std::optional<BootstrapSummary> bootstrap;

  int NCELL() const { return st->NCELL; }
  // The canonical estimates of one block, in their order.
  std::vector<const ReportedEstimate*> block(const std::string& name) const;
  // The column names of the estimates (canonical.h), in their order.
  std::vector<std::string> estimate_names() const;
  // Whether canonical class c's location is on the search's limit.
  bool location_on_limit(int c) const;
  // The rater a set number stands for, or "all" for a common value.
  std::string set_name(const Quantity& q) const;
};

// Throws ToolError when DIR has no fit (INPUT.best), when the fit was not of
// the INPUT and DATA beside it (fit_record.h), when its OUTPUT is not
// the report of INPUT.best and DATA (files changed since vornfit fit), or
// when its bootstrap.csv is not a bootstrap of this model.
FittedModel load_fitted_model(const std::string& dir);

}  // namespace vornfit

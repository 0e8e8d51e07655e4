// The fitted model of a directory, for export and plot: the winning fit is
// made once more in memory from INPUT.best and DATA (the engine is
// deterministic, so this is the very run whose report is DIR/OUTPUT) and the
// run state at its end is read at full precision.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "labels.h"
#include "report/fit_statistics.h"
#include "report/recruit.h"
#include "state/run_state.h"

namespace vornfit {

// One estimate of a parameter block, by the report's numbering.
struct Estimate {
  std::string block;   // "locations", "class_probabilities", "measurement_error", "biases", "thresholds"
  std::string rater;   // rater name, "all" for a common value; empty for class blocks
  int cls = 0;         // class number for the class blocks
  int category = 0;    // thresholds: the category whose lower boundary it is
  int parameter = 0;   // position in the parameter vector; 0 for the last bias, which the others fix
  double estimate = 0;
  std::optional<double> se;  // from the error matrix, when it was computed
};

struct FittedModel {
  std::string dir;
  Labels labels;
  std::unique_ptr<vorn::RunState> st;  // as the winning run left it; its files are gone
  bool converged = false;
  vorn::FitStatistics stats{};
  bool error_matrix = false;             // the error matrix was computed (see the console)
  std::vector<Estimate> estimates;       // in parameter-vector order
  std::vector<vorn::CellClass> cells;    // classification of cells 1..NCELL, at index cell - 1
  std::vector<std::vector<double>> posteriors;  // posterior class probabilities of each cell

  int NCELL() const { return st->NCELL; }
};

// Throws ToolError when DIR has no fit (INPUT.best) or when its OUTPUT is not
// the report of INPUT.best and DATA (files changed since vornfit fit).
FittedModel load_fitted_model(const std::string& dir);

// Whether the console of a run shows the standard errors of the error matrix.
bool error_matrix_shown(const std::string& console);

// The standard errors of the parameters (index K - 1) when the console shows
// that the error matrix was computed: the square roots of the diagonal of
// the error matrix left in SMAT, none for a variance that is not positive.
std::vector<std::optional<double>> standard_errors(const vorn::RunState& st, const std::string& console);

}  // namespace vornfit

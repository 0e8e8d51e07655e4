/*
 * Makes the winning fit once more in memory from INPUT.best and DATA, and refuses the directory
 * when the new report is not byte for byte the stored OUTPUT. What follows reads the run state
 * left at the end: labels, convergence and fit statistics first, then the estimates with their
 * standard errors, then each cell's classification. The console text of that same run decides
 * whether the error matrix in the state may be read at all.
 */
#include "fitted_model.h"

#include <cmath>

#include "control_file.h"
#include "files.h"
#include "parallel_fit.h"
#include "run/driver.h"
#include "tool_error.h"

namespace vornfit {
namespace {

constexpr const char* kErrorsShown = "STANDARD ERRORS....";

std::string name_of_set(const FittedModel& m, int t, bool common) {
  return common ? "all" : m.labels.raters[static_cast<size_t>(t - 1)];
}

std::vector<Estimate> collect_estimates(const FittedModel& m, const std::vector<std::optional<double>>& se) {
  const vorn::RunState& st = *m.st;
  const ParameterBlocks b = parameter_blocks(st.NCLASS, st.NITEM, st.NCAT, st.KEQERR, st.KTHRES);
  // K counts parameters from 1. K = 0 marks a value that is no parameter of its own, which has no
  // standard error.
  auto at = [&](int K) { return K > 0 ? se[static_cast<size_t>(K - 1)] : std::nullopt; };
  std::vector<Estimate> e;
  for (int c = 1; c <= st.NCLASS; ++c) e.push_back({"locations", "", c, 0, b.locations() + c, st.CLOC[c], at(b.locations() + c)});
  // A class weight is free in scale (only the weights' ratios matter), so its
  // standard error says nothing about the class probability.
  for (int c = 1; c <= st.NCLASS; ++c) e.push_back({"class_probabilities", "", c, 0, b.weights() + c, st.CPROB[c], std::nullopt});
  for (int a = 1; a <= b.NALPHA; ++a)
    e.push_back({"measurement_error", name_of_set(m, a, b.NALPHA == 1), 0, 0, b.errors() + a, st.ALPHA[a], at(b.errors() + a)});
  if (b.NBIAS > 0) {
    for (int i = 1; i <= st.NITEM; ++i) {
      // The last rater's bias has no parameter number: with 4 raters, raters 1 to 3 take biases()
      // + 1 to + 3 and rater 4 gets 0, so its value is listed without a standard error.
      const int K = i < st.NITEM ? b.biases() + i : 0;
      e.push_back({"biases", m.labels.raters[static_cast<size_t>(i - 1)], 0, 0, K, st.BIAS[i], at(K)});
    }
  }
  for (int t = 1; t <= b.NTSET; ++t) {
    for (int j = 2; j <= st.NCAT; ++j) {
      // Thresholds start at category 2, hence j - 1. With per_set 3, set 2 and j = 3 give
      // thresholds() + 3 + 2.
      const int K = b.thresholds() + (t - 1) * b.per_set + (j - 1);
      e.push_back({"thresholds", name_of_set(m, t, b.NTSET == 1 && st.KTHRES > 0), 0, j, K, st.THRESH[t][j], at(K)});
    }
  }
  return e;
}

void classify_cells(FittedModel& m) {
  for (int i = 1; i <= m.st->NCELL; ++i) {
    // The engine counts classes from 1, so p[0] is skipped and posteriors holds class c at index c
    // - 1.
    double p[vorn::MAXCLS + 1];
    m.cells.push_back(vorn::classify_cell(*m.st, i, p));
    m.posteriors.emplace_back(p + 1, p + 1 + m.st->NCLASS);
  }
}

}  // namespace

bool error_matrix_shown(const std::string& console) { return console.find(kErrorsShown) != std::string::npos; }

std::vector<std::optional<double>> standard_errors(const vorn::RunState& st, const std::string& console) {
  std::vector<std::optional<double>> se(static_cast<size_t>(st.NPARM));
  if (!error_matrix_shown(console)) return se;
  // A diagonal element that is zero, negative or NaN has no usable root, and its entry stays
  // empty.
  for (int K = 1; K <= st.NPARM; ++K)
    if (st.SMAT[K][K] > 0) se[static_cast<size_t>(K - 1)] = std::sqrt(st.SMAT[K][K]);
  return se;
}

FittedModel load_fitted_model(const std::string& dir) {
  const std::optional<std::string> input = read_file_if_present(path_in(dir, "INPUT.best"));
  if (!input) throw ToolError(dir + ": no fitted model (INPUT.best is missing); run vornfit fit " + dir + " first");
  vorn::MemoryFiles files;
  files.files["INPUT"] = *input;
  files.files["DATA"] = read_file(path_in(dir, "DATA"));

  FittedModel m;
  m.dir = dir;
  m.st = std::make_unique<vorn::RunState>();
  const vorn::RunOutcome end = vorn::run_vorn(*m.st, files, nullptr);
  if (end.status != 0) throw ToolError(path_in(dir, end.error));
  // A missing OUTPUT gives no value, which never equals a text, so it is refused here too.
  if (read_file_if_present(path_in(dir, "OUTPUT")) != files.files["OUTPUT"])
    throw ToolError(path_in(dir, "OUTPUT") + ": not the report of INPUT.best and DATA; run vornfit fit " + dir + " again");

  vorn::RunState& st = *m.st;
  // The labels must be in place before collect_estimates, which names raters from them.
  m.labels = read_labels(dir, st.NITEM, st.NCAT);
  m.converged = ended_converged(st);
  m.stats = vorn::fit_statistics(st);
  const std::string& console = st.io.console.bytes();
  m.error_matrix = error_matrix_shown(console);
  m.estimates = collect_estimates(m, standard_errors(st, console));
  classify_cells(m);
  return m;
}

}  // namespace vornfit

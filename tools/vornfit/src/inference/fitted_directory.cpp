#include "inference/fitted_directory.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include <nlohmann/json.hpp>

#include "base/files.h"
#include "base/tool_error.h"
#include "model/category_curves.h"
#include "parallel/parallel_fit.h"
#include "parallel/worker_threads.h"
#include "run/engine.h"
#include "store/directory_design.h"
#include "inference/stored_analysis.h"
#include "inference/trait_directory.h"
#include "store/directory_files.h"
#include "store/fit_record.h"
#include "store/pattern_file.h"

namespace vornfit {

std::vector<const ReportedEstimate*> FittedDirectory::block(const std::string& name) const {
  std::vector<const ReportedEstimate*> b;
  for (const ReportedEstimate& e : fit.estimates)
    if (e.quantity.block == name) b.push_back(&e);
  return b;
}

std::vector<std::string> FittedDirectory::estimate_names() const {
  std::vector<std::string> names;
  for (const ReportedEstimate& e : fit.estimates) names.push_back(quantity_name(e.quantity, labels.raters));
  return names;
}

double FittedDirectory::threshold(int i, int j) const { return threshold_position(model, canonical, i, j); }

bool FittedDirectory::location_on_limit(int c) const {
  const std::vector<int>& on = fit.check.on_limit;
  return std::find(on.begin(), on.end(), model.locations() + fit.order[static_cast<size_t>(c - 1)]) != on.end();
}

std::string FittedDirectory::set_name(const Quantity& q) const { return quantity_rater(q, labels.raters); }

namespace {

void classify_cells(FittedDirectory& m) {
  const RatingProbabilities r(m.model, m.parm, false);
  std::vector<double> locations;
  for (const ReportedEstimate* e : m.block("locations")) locations.push_back(e->estimate);
  const std::vector<double> sharing = m.model.missingness_totals(m.cells);
  for (size_t k = 0; k < m.cells.size(); ++k) {
    const int* pattern = m.cells[k].data();
    m.expected.push_back(r.pattern_probability(pattern) * sharing[k]);
    m.classes.push_back(classify_pattern(r, pattern, m.fit.order, locations));
  }
}

// The canonical estimates as a parameter vector of the engine's layout,
// classes in canonical order: the last bias, which the others fix, left out.
std::vector<double> canonical_parameters(const FittedDirectory& m) {
  std::vector<double> parm;
  for (const ReportedEstimate& e : m.fit.estimates)
    if (e.quantity.block != "biases" || e.quantity.set < m.model.NITEM) parm.push_back(e.estimate);
  return parm;
}

// The analysis that fit kept beside its estimate (checked with its record),
// or for a directory fitted before it was kept, the analysis computed again.
FitAnalysis fit_analysis(const FittedDirectory& m) {
  if (!records_result(m.dir, kAnalysisFile)) return analyse_fit(m.model, m.parm, m.converged, 0, m.dimension);
  const std::string path = path_in(m.dir, kAnalysisFile);
  return read_stored_analysis(path, read_file(path));
}

// What vornfit makes of the fit, the classification and the bootstrap.
void finish_loading(FittedDirectory& m, const std::string& panel, WithAgreement agreement) {
  const std::string& dir = m.dir;
  m.labels = read_labels(dir, m.model.NITEM, m.model.NCAT);
  const std::vector<int> chosen = panel.empty() ? std::vector<int>{} : named_raters(panel, m.labels.raters, "--panel");
  m.fit = fit_analysis(m);
  if (agreement == WithAgreement::yes) m.agreement = fit_agreement(m.model, m.parm, m.fit, chosen, cores());  // one thread per core, as the analysis has
  classify_cells(m);
  m.canonical = unpack(m.model, canonical_parameters(m));
  const std::string bootstrap_path = path_in(dir, kBootstrapTable);
  const std::optional<std::string> b = read_file_if_present(bootstrap_path);
  if (!b) return;
  if (bootstrap_fit(*b) != fit_identity(dir)) {
    m.bootstrap_left_out = bootstrap_path + " is of another fit than the one there now, and is left out; run vornfit "
                                            "bootstrap " + dir + " again";
    return;
  }
  m.bootstrap = summarise(read_bootstrap_csv(bootstrap_path, bootstrap_table(*b), m.estimate_names()),
                          m.fit.check.lik.G2, m.fit.check.lik.X2);
}

// The estimate that vornfit fit wrote beside INPUT.best, at full precision.
void read_estimate(FittedDirectory& m, const std::string& dir, const std::string& bytes) {
  const std::string estimate_path = path_in(dir, kEstimateFile);
  check_estimate_latent(estimate_path, dir, bytes, false);
  try {
    const nlohmann::json e = nlohmann::json::parse(bytes);
    m.parm = e.at("parameters").get<std::vector<double>>();
    m.converged = e.at("converged").get<bool>();
    m.evaluations = e.value("evaluations", 0);
    if (e.contains("dimension")) m.dimension = e.at("dimension").get<int>();
  } catch (const nlohmann::json::exception&) {
    throw ToolError(estimate_path + ": not an estimate that vornfit fit wrote; run vornfit fit " + dir + " again");
  }
  if (m.parm.size() != static_cast<size_t>(m.model.NPARM) || (m.dimension && (*m.dimension < 0 || *m.dimension > m.model.NPARM)))
    throw ToolError(estimate_path + ": not the estimate of INPUT.best; run vornfit fit " + dir + " again");
}

// A fit of the gradient fitter alone, on DIR/patterns.csv: from INPUT.best,
// the estimate and the patterns.
void load_gradient_fit(FittedDirectory& m, const std::string& dir) {
  const std::string patterns = path_in(dir, kPatternFile);
  m.model = model_of(m.control, cases_of(read_pattern_file(patterns, read_file(patterns), m.control.NCAT)));
  read_estimate(m, dir, read_file(path_in(dir, kEstimateFile)));
  m.cells = m.model.patterns;
  m.observed = m.model.freq;
}

// A fit the engine made: its run once more, and its report checked against
// DIR/OUTPUT.
void load_engine_fit(FittedDirectory& m, const std::string& dir, const std::string& input) {
  vorn::EngineRun end = vorn::run_engine({{kControlFile, input}, {kDataFile, read_file(path_in(dir, kDataFile))}});
  if (end.status != 0) throw ToolError(path_in(dir, end.error));
  if (read_file_if_present(path_in(dir, kReportFile)) != end.files[kReportFile])
    throw ToolError(path_in(dir, kReportFile) + ": not the report of INPUT.best and DATA; run vornfit fit " + dir + " again");

  m.converged = end.converged;
  m.evaluations = end.evaluations;
  m.model = rating_model_of(end);
  m.parm = end.parm;
  m.cells.assign(end.cells.begin(), end.cells.end());
  m.observed = end.observed;
  m.engine = EngineReport{end.lnl, end.aic, end.schwarz, end.df, end.G2, end.X2, end.NEST, end.expected};
  // vornfit's figures are of the estimate it chose, from which this run
  // started (a directory fitted before estimate.json was kept beside
  // every fit has the run's own).
  if (const std::optional<std::string> estimate = read_file_if_present(path_in(dir, kEstimateFile)))
    read_estimate(m, dir, *estimate);
}

}  // namespace

std::string fit_identity(const std::string& dir) {
  // The fit's model, estimate and data, not its record, which holds the
  // starts' timings too.
  std::string hashes;
  for (const std::string& name : {std::string(kBestControlFile), std::string(kEstimateFile), fitted_data_name(dir)})
    hashes += sha256_hex(read_file_if_present(path_in(dir, name)).value_or("")) + "  " + name + "\n";
  return sha256_hex(hashes);
}

FittedDirectory load_fitted_directory(const std::string& dir, const std::string& panel, WithAgreement agreement) {
  const FittedInput input = read_fitted_input(dir);
  FittedDirectory m;
  m.dir = dir;
  m.control = input.control;
  if (is_trait_directory(dir))
    throw ToolError(dir + ": holds a fit of the latent trait model, which this command does not take");
  const std::string data_name = fitted_data_name(dir);
  check_directory_design(dir, m.control, data_name, data_name == kDataFile ? read_file(path_in(dir, kDataFile)) : "");
  if (data_name == kPatternFile)
    load_gradient_fit(m, dir);
  else
    load_engine_fit(m, dir, input.bytes);
  finish_loading(m, panel, agreement);
  return m;
}

void warn_of_left_out_bootstrap(const FittedDirectory& m) {
  if (!m.bootstrap_left_out.empty()) std::fprintf(stderr, "vornfit: warning: %s\n", m.bootstrap_left_out.c_str());
}

}  // namespace vornfit

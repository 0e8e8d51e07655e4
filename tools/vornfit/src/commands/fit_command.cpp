/*
 * Fits the model of a prepared directory from several starts and writes the winner's files beside
 * a table of every fit. fit_directory checks the options and the output files, reads the inputs,
 * and hands trait, covariate and group models to their own fitters; what remains goes through
 * fit_starts. The input and data bytes are read once, and the same bytes are fitted and recorded.
 * The record is built after the other outputs, since it is computed from them, yet heads the list
 * that is written.
 */
#include "commands/fit_command.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "base/files.h"
#include "base/number_text.h"
#include "base/tool_error.h"
#include "commands/covariate_fit.h"
#include "commands/group_fit_command.h"
#include "commands/trait_fit_command.h"
#include "inference/group_directory.h"
#include "inference/fit_agreement.h"
#include "inference/stored_analysis.h"
#include "parallel/worker_threads.h"
#include "store/directory_design.h"
#include "store/directory_files.h"
#include "store/fit_record.h"
#include "store/labels.h"
#include "store/pattern_file.h"

namespace vornfit {
namespace {

// "LL -1234.57" with its sign, or "LL -inf" for a degenerate fit.
std::string ll_text(double LL) { return std::isfinite(LL) ? fixed(LL, 2) : "-inf"; }

// The range of LL opens at the chosen fit's value and is widened by the finite results alone. With
// a chosen LL of -1234.57 and other starts at -1240.10 and -inf, it prints from -1240.10 to
// -1234.57. If the chosen fit itself is at -inf, the lower end stays there.
std::string summary(const ChosenFit& f, const Labels& labels) {
  const StartsRun& run = f.run;
  const FitAnalysis& chosen = f.fit;
  const int threads = f.threads;
  const double seconds = f.seconds;
  // The winner is a position in `results`, not a start number; the number printed comes from the
  // result's own `start`.
  const StartFit& best = run.results[static_cast<size_t>(run.winner[0])];
  double lo = chosen.check.lik.LL, hi = chosen.check.lik.LL;
  int converged = 0, proper = 0;
  for (const StartFit& r : run.results) {
    if (std::isfinite(r.check.lik.LL)) lo = std::fmin(lo, r.check.lik.LL), hi = std::fmax(hi, r.check.lik.LL);
    converged += r.converged ? 1 : 0;
    // Proper means tier 0 of the check. It is counted apart from convergence, so a fit can add to
    // one count and not to the other.
    proper += r.check.tier() == 0 ? 1 : 0;
  }
  const double n = static_cast<double>(run.results.size());
  const InformationCriteria& ic = chosen.ic;
  return std::to_string(run.results.size()) + " fits on " + counted(threads, "thread", "threads") + " in " +
         fixed(seconds, 2) + " s (" + fixed(n / seconds, 1) + " fits/s), " + std::to_string(converged) +
         " converged, " + std::to_string(proper) + " proper; LL from " + ll_text(lo) + " to " + ll_text(hi) +
         "\nbest: start " + std::to_string(best.start) + ", LL " + ll_text(chosen.check.lik.LL) + ", G2 " +
         fixed(chosen.check.lik.G2, 6) + ", " + std::to_string(ic.parameters) + " parameters, df " + count_text(ic.df) +
         ", BIC " + fixed(ic.BIC, 2) + "\n" + local_fit_lines(chosen, labels.raters) +
         agreement_lines(chosen.accuracy, fit_agreement(f.model, f.chosen.parm, chosen, {}, thread_budget()), labels.raters) +
         boundary_note(chosen, labels.raters, labels.levels) + engine_files_note(f) + flag_warning(chosen.check);
}

// The cases of a data file as the engine reads it: one evaluation of the
// control file's model, whose run state then holds the cells.
RatingModel cases_as_read(const std::string& dir, const std::string& input, const std::string& data) {
  // The copy's limit of one evaluation is enough because only the cells are wanted, not an
  // estimate; the caller's control file keeps its own limit.
  ControlFile c = read_control(path_in(dir, kControlFile), input);
  c.MAXEV = 1;
  const StartsRun run = fit_all({{0, 1, control_text(c), 0}}, {{data, {}}}, 1, {1, Method::stepit, false});
  // A failed run must stop here, before its model is taken as the source of the cases.
  refuse_failed_fits(run, dir);
  return run.models[0];
}

}  // namespace

// One row per fit, in the order of `results`. Flags are joined with semicolons so that several of
// them stay in one comma-separated field, and engine_G2 is left empty for a gradient fit, which
// keeps the column count the same for both methods.
std::string starts_csv(const std::vector<StartFit>& results) {
  std::string s = "start,LL,G2,engine_G2,method,evaluations,converged,flags,seconds\n";
  for (const StartFit& r : results)
    s += std::to_string(r.start) + "," + shortest(r.check.lik.LL) + "," + shortest(r.check.lik.G2) + "," +
         (r.method == Method::stepit ? fixed(r.engine_G2, 6) : "") + "," + method_name(r.method) + "," +
         std::to_string(r.evaluations) + "," + (r.converged ? "yes" : "no") + "," +
         flag_text(r.check.flags, ";") + "," + fixed(r.seconds, 3) + "\n";
  return s;
}

namespace {

// The data of DIR: vorn's data file, or the patterns with missing ratings
// that only the gradient fitter takes.
FitData directory_data(const std::string& dir, const std::string& data_name, const std::string& bytes,
                       const std::string& input, const ControlFile& prepared, Method method) {
  // The engine's method works from the bytes themselves, so its model stays empty. The gradient
  // fitter needs cases, and taking them from the engine's own reading makes both methods fit the
  // same cells.
  if (data_name == kDataFile) return {bytes, method == Method::lbfgs ? cases_as_read(dir, input, bytes) : RatingModel{}};
  const std::string path = path_in(dir, kPatternFile);
  if (method == Method::stepit)
    throw ToolError(path + ": " + kEngineCannotFit);
  // Here the bytes are left empty and only the cases are filled, the reverse of what the engine's
  // method gets from the data file.
  return {"", cases_of(read_pattern_file(path, bytes, prepared.NCAT))};
}

}  // namespace

// `dimension` is passed in because it is not the length of the parameter vector: the caller gives
// the parameter count of the information criteria.
std::string estimate_text(const StartFit& r, int dimension) {
  const nlohmann::ordered_json j = {{"method", method_name(r.method)},
                                    {"start", r.start},
                                    {"converged", r.converged},
                                    {"evaluations", r.evaluations},
                                    {"dimension", dimension},
                                    {"parameters", r.parm}};
  return j.dump(2) + "\n";
}

std::string fit_directory(const std::string& dir, const FitOptions& options, const Progress& progress) {
  // Both bounds are tested before any file is read, so 0 starts or more than kMostFits fail at
  // once.
  if (options.starts < 1) throw ToolError("--starts: at least 1 start is needed");
  if (options.starts > kMostFits) throw ToolError("--starts: more than " + std::to_string(kMostFits) + " fits");
  const std::string input_path = path_in(dir, kControlFile);
  const std::string input = read_file(input_path);
  const std::string data_name = fitted_data_name(dir);
  const std::string data = read_file(path_in(dir, data_name));
  check_prepared(dir);
  // Every output is tested before the fitting begins, so that a long run does not end with a file
  // it cannot write. The list covers the engine's files too, even when the method or model chosen
  // later will not produce them.
  for (const char* name : {kFitRecord, kBestControlFile, kReportFile, kStartFile, kConsoleFile, kEstimateFile, kAnalysisFile, kStartsTable})
    check_writable(path_in(dir, name));
  const ControlFile prepared = read_control(input_path, input);
  check_directory_design(dir, prepared, data_name, data);
  const Labels labels = read_labels(dir, prepared.NITEM, prepared.NCAT);
  // Without this test a --free list given for a directory without groups would reach a branch that
  // has no groups to free blocks in.
  if (!options.freed_blocks.empty() && !has_groups(dir))
    throw ToolError("--free: " + dir + " has no groups (vornfit prepare --group COLUMN)");
  // The trait model is told by its labels, the next two by whether rows of covariates or groups
  // come back. Each branch returns the fitter's summary, so the code after them deals with the
  // plain model alone.
  if (labels.latent == kTraitLatent) return fit_trait_directory(dir, prepared, input, data, labels, options);
  if (const std::optional<CovariateRows> rows = directory_covariates(dir, prepared, labels, data_name, data))
    return fit_covariate_directory(dir, prepared, input, data_name, data, *rows, labels, options, progress);
  if (const std::optional<GroupRows> rows = directory_groups(dir, prepared, labels, data_name, data))
    return fit_group_directory(dir, prepared, input, data_name, data, *rows, labels, options, options.freed_blocks);
  const ChosenFit f = fit_starts(prepared, input, directory_data(dir, data_name, data, input, prepared, options.method),
                                 options, progress, dir);

  // The estimate at full precision beside every fit: INPUT.best holds it
  // only to the digits of its fields, and the engine's run from it, whose
  // files vorn's are, may end elsewhere.
  std::vector<std::pair<std::string, std::string>> files{{kEstimateFile, estimate_text(f.chosen, f.fit.ic.parameters)},
                                                         {kAnalysisFile, stored_analysis_bytes(f.fit)},
                                                         {kStartsTable, starts_csv(f.run.results)}};
  // The engine's files exist when it ran from the estimate or did the fitting. All four are then
  // taken together, with INPUT.best being the very input of that run, so that the set stays
  // consistent.
  if (f.files) {
    files.insert(files.begin(), {{kBestControlFile, f.files->input},
                                 {kReportFile, f.files->output},
                                 {kStartFile, f.files->start},
                                 {kConsoleFile, f.files->console}});
  } else {
    // Without an engine run, INPUT.best is the prepared control file with only its start replaced
    // by the winning vector; every other setting carries over.
    ControlFile best = prepared;
    best.start = f.chosen.parm;
    files.insert(files.begin(), {kBestControlFile, control_text(best)});
  }
  // The record goes first: a fit stopped between two renames leaves files
  // that it does not record, which every reader refuses.
  files.insert(files.begin(), {kFitRecord, fit_record_text(input, data_name, data, files)});
  // The record's text was computed from `files` before it joined them, so it covers the outputs
  // after it but not itself. Adding another output means adding it before that step.
  write_files(dir, files);
  return summary(f, labels);
}

}  // namespace vornfit

#include "fit_command.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>

#include <nlohmann/json.hpp>

#include "files.h"
#include "fit_record.h"
#include "labels.h"
#include "number_text.h"
#include "pattern_file.h"
#include "perturbation.h"
#include "prepare.h"
#include "tool_error.h"
#include "worker_threads.h"

namespace vornfit {
namespace {

// "LL -1234.57" with its sign, or "LL -inf" for a degenerate fit.
std::string ll_text(double LL) { return std::isfinite(LL) ? fixed(LL, 2) : "-inf"; }

std::string summary(const StartsFit& f, const Labels& labels) {
  const FitRun& run = f.run;
  const ModelFit& chosen = f.fit;
  const int threads = f.threads;
  const double seconds = f.seconds;
  const FitResult& best = run.results[static_cast<size_t>(run.winner[0])];
  double lo = chosen.check.lik.LL, hi = chosen.check.lik.LL;
  int converged = 0, proper = 0;
  for (const FitResult& r : run.results) {
    if (std::isfinite(r.check.lik.LL)) lo = std::fmin(lo, r.check.lik.LL), hi = std::fmax(hi, r.check.lik.LL);
    converged += r.converged ? 1 : 0;
    proper += r.check.tier() == 0 ? 1 : 0;
  }
  const double n = static_cast<double>(run.results.size());
  const InformationCriteria& ic = chosen.ic;
  return std::to_string(run.results.size()) + " fits on " + std::to_string(threads) + " threads in " +
         fixed(seconds, 2) + " s (" + fixed(n / seconds, 1) + " fits/s), " + std::to_string(converged) +
         " converged, " + std::to_string(proper) + " proper; LL from " + ll_text(lo) + " to " + ll_text(hi) +
         "\nbest: start " + std::to_string(best.start) + ", LL " + ll_text(chosen.check.lik.LL) + ", G2 " +
         fixed(chosen.check.lik.G2, 6) + ", " + std::to_string(ic.parameters) + " parameters, df " + count_text(ic.df) +
         ", BIC " + fixed(ic.BIC, 2) + "\n" + local_fit_lines(chosen, labels.raters) + boundary_note(chosen) +
         flag_warning(chosen.check);
}

// The cases of a data file as the engine reads it: one evaluation of the
// control file's model, whose run state then holds the cells.
RatingModel cases_as_read(const std::string& dir, const std::string& input, const std::string& data) {
  ControlFile c = read_control(path_in(dir, "INPUT"), input);
  c.MAXEV = 1;
  const FitRun run = fit_all({{0, 1, control_text(c), 0}}, {{data, {}}}, 1, {1, Method::stepit, false});
  refuse_failed_fits(run, dir);
  return run.models[0];
}

// The engine's own run from the estimate of the winning gradient fit, so
// that the directory's files are vorn's.
FitRun finish_by_engine(const ControlFile& prepared, const FitResult& winner, const FitData& data) {
  ControlFile c = prepared;
  c.start = winner.parm;
  return fit_all({{0, winner.start, control_text(c), 0}}, {data}, 1, {1, Method::stepit, true});
}

}  // namespace

std::vector<FitJob> start_jobs(const std::string& prepared_input, const ControlFile& prepared, int group,
                               const FitOptions& options) {
  std::vector<FitJob> jobs{{group, 1, prepared_input}};
  for (int k = 2; k <= options.starts; ++k) {
    ControlFile c = prepared;
    c.start = perturbed_start(prepared, options.seed, k);
    jobs.push_back({group, k, control_text(c)});
  }
  return jobs;
}

void refuse_failed_fits(const FitRun& run, const std::string& dir) {
  for (const FitResult& r : run.results)
    if (r.status != 0) throw ToolError(path_in(dir, r.error));
}

std::vector<ModelFit> analyse_winners(const FitRun& run, int threads) {
  std::vector<ModelFit> fits(run.winner.size());
  std::atomic<size_t> next{0};
  auto worker = [&] {
    for (size_t g = next++; g < fits.size(); g = next++) {
      const FitResult& w = run.results[static_cast<size_t>(run.winner[g])];
      fits[g] = analyse_fit(run.models[g], w.parm, w.converged);
    }
  };
  run_on_threads(thread_count(threads, fits.size()), worker);
  return fits;
}

std::string flag_warning(const FitCheck& check) {
  if (check.proper()) return "";
  return "warning: the chosen fit is flagged: " + flag_text(check.flags) + "\n";
}

std::string starts_csv(const std::vector<FitResult>& results) {
  std::string s = "start,LL,G2,engine_G2,method,evaluations,converged,flags,seconds\n";
  for (const FitResult& r : results)
    s += std::to_string(r.start) + "," + shortest(r.check.lik.LL) + "," + shortest(r.check.lik.G2) + "," +
         (r.method == Method::stepit ? fixed(r.engine_G2, 6) : "") + "," + method_name(r.method) + "," +
         std::to_string(r.evaluations) + "," + (r.converged ? "yes" : "no") + "," +
         flag_text(r.check.flags, ";") + "," + fixed(r.seconds, 3) + "\n";
  return s;
}

StartsFit fit_starts(const ControlFile& prepared, const std::string& input, const FitData& data,
                     const FitOptions& options, const Progress& progress, const std::string& dir) {
  if (options.starts < 1) throw ToolError("--starts: at least 1 start is needed");
  StartsFit f;
  const std::vector<FitJob> jobs = start_jobs(input, prepared, 0, options);
  const auto t0 = std::chrono::steady_clock::now();
  f.run = fit_all(jobs, {data}, 1, {options.jobs, options.method, true}, progress);
  refuse_failed_fits(f.run, dir);
  const FitResult& winner = f.run.results[static_cast<size_t>(f.run.winner[0])];
  f.chosen = winner;
  f.model = f.run.models[0];
  if (options.method == Method::stepit) {
    f.files = f.run.winner_files[0];
  } else if (!data.bytes.empty() && engine_holds(prepared)) {
    const FitRun engine = finish_by_engine(prepared, winner, data);
    refuse_failed_fits(engine, dir);
    f.chosen = engine.results[0];
    f.model = engine.models[0];
    f.files = engine.winner_files[0];
  }
  f.fit = analyse_fit(f.model, f.chosen.parm, f.chosen.converged);
  f.threads = f.run.threads;
  f.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return f;
}

StartsFit fit_patterns(const Model& model, const PatternTable& t, const FitOptions& options, const Progress& progress) {
  const int32_t KDATA = data_file(t).KDATA;
  const FitData data = fit_data(t, KDATA);
  const ControlFile c = prepared_control(model, t, KDATA, "data", "");
  return fit_starts(c, control_text(c), data, options, progress);
}

namespace {

// The data of DIR: vorn's data file, or the patterns with missing ratings
// that only the gradient fitter takes.
FitData directory_data(const std::string& dir, const std::string& data_name, const std::string& bytes,
                       const std::string& input, const ControlFile& prepared, Method method) {
  if (data_name == "DATA") return {bytes, method == Method::lbfgs ? cases_as_read(dir, input, bytes) : RatingModel{}};
  const std::string path = path_in(dir, kPatternFile);
  if (method == Method::stepit)
    throw ToolError(path + ": " + kEngineCannotFit);
  return {"", cases_of(read_pattern_file(path, bytes, prepared.NCAT))};
}

}  // namespace

std::string estimate_text(const FitResult& r) {
  const nlohmann::ordered_json j = {{"method", method_name(r.method)},
                                    {"start", r.start},
                                    {"converged", r.converged},
                                    {"evaluations", r.evaluations},
                                    {"parameters", r.parm}};
  return j.dump(2) + "\n";
}

std::string fit_directory(const std::string& dir, const FitOptions& options, const Progress& progress) {
  if (options.starts < 1) throw ToolError("--starts: at least 1 start is needed");
  const std::string input_path = path_in(dir, "INPUT");
  const std::string input = read_file(input_path);
  const std::string data_name = fitted_data_name(dir);
  const std::string data = read_file(path_in(dir, data_name));
  check_writable(path_in(dir, "INPUT.best"));
  const ControlFile prepared = read_control(input_path, input);
  const StartsFit f = fit_starts(prepared, input, directory_data(dir, data_name, data, input, prepared, options.method),
                                 options, progress, dir);

  if (!f.files) {
    ControlFile best = prepared;
    best.start = f.chosen.parm;
    write_files(dir, {{"INPUT.best", control_text(best)},
                      {kEstimateFile, estimate_text(f.chosen)},
                      {"starts.csv", starts_csv(f.run.results)},
                      {"fit.sha256", fit_record_text(input, data_name, data)}});
    return summary(f, read_labels(dir, prepared.NITEM, prepared.NCAT));
  }
  const FitFiles& best = *f.files;
  write_files(dir, {{"INPUT.best", best.input},
                    {"OUTPUT", best.output},
                    {"START", best.start},
                    {"console", best.console},
                    {"starts.csv", starts_csv(f.run.results)},
                    {"fit.sha256", fit_record_text(input, data_name, data)}});
  const Labels labels = read_labels(dir, prepared.NITEM, prepared.NCAT);
  return summary(f, labels);
}

}  // namespace vornfit

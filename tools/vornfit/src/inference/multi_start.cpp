/*
 * Turns a prepared control file and its data into one reported fit. fit_starts builds a job per
 * start, runs them together, stops if one of them failed, and then settles two things separately:
 * which estimate is reported and whose files are kept. The chosen estimate and its model are
 * replaced as a pair, because the analysis at the end reads both. The two message functions work
 * from the settled outcome and return an empty string when there is nothing to tell.
 */
#include "inference/multi_start.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>

#include "base/files.h"
#include "base/tool_error.h"
#include "estimation/perturbation.h"
#include "estimation/prepared_control.h"
#include "parallel/worker_threads.h"

namespace vornfit {
namespace {

// The engine's own run from the estimate of the winning gradient fit, so
// that the directory's files are vorn's.
StartsRun finish_by_engine(const ControlFile& prepared, const StartFit& winner, const FitData& data) {
  ControlFile c = prepared;
  c.start = winner.parm;
  return fit_all({{0, winner.start, control_text(c), 0}}, {data}, 1, {1, Method::stepit, true});
}

}  // namespace

std::vector<FitJob> start_jobs(const std::string& prepared_input, const ControlFile& prepared, int group,
                               const FitOptions& options) {
  // The limit is tested before the loop, so an oversized request fails before any control text is
  // built. With starts at 1 or below the loop does not run and the list still holds start 1;
  // fit_starts itself refuses values below 1.
  if (options.starts > kMostFits) throw ToolError("--starts: more than " + std::to_string(kMostFits) + " fits");
  std::vector<FitJob> jobs{{group, 1, prepared_input}};
  for (int k = 2; k <= options.starts; ++k) {
    ControlFile c = prepared;
    c.start = perturbed_start(prepared, options.seed, k);
    jobs.push_back({group, k, control_text(c)});
  }
  return jobs;
}

void refuse_failed_fits(const StartsRun& run, const std::string& dir) {
  // One failed start is enough to stop the whole run, even when others succeeded, and the first in
  // result order is the one named.
  for (const StartFit& r : run.results)
    if (r.status != 0) throw ToolError(path_in(dir, r.error));
}

std::vector<FitAnalysis> analyse_winners(const StartsRun& run, int threads) {
  std::vector<FitAnalysis> fits(run.winner.size());
  // Each worker takes the next group number from this counter, so no two write the same element,
  // and the results stand in group order whichever thread finishes first.
  std::atomic<size_t> next{0};
  // The threads left over when there are fewer fits than threads serve the
  // steps within each analysis.
  const int outer = thread_count(threads, fits.size());
  // With 8 threads and 3 fits, outer is 3 and inner is 8 / 3 = 2. The inner max keeps the division
  // defined when there are no fits.
  const int inner = std::max(1, thread_count(threads, size_t{1} << 20) / std::max(outer, 1));
  auto worker = [&] {
    for (size_t g = next++; g < fits.size(); g = next++) {
      const StartFit& w = run.results[static_cast<size_t>(run.winner[g])];
      fits[g] = analyse_fit(run.models[g], w.parm, w.converged, inner);
    }
  };
  run_on_threads(outer, worker);
  return fits;
}

std::string engine_files_note(const ChosenFit& f) {
  if (!f.engine) return "";
  const StartFit& e = *f.engine;
  const bool search = e.method == Method::stepit && f.run.results.front().method == Method::stepit;
  // The order of the cases matters: the first that holds is the reason given, and the lower LL is
  // what remains once convergence, crossed thresholds and a worse tier are ruled out.
  const std::string how = !e.converged                ? "stopped at its evaluation limit (line 2 of INPUT)"
                          : e.check.has(kDisordered)    ? "let thresholds cross (negative rating probabilities)"
                          : e.check.tier() > f.chosen.check.tier() ? "ended flagged (" + flag_text(e.check.flags) + ")"
                                                                   : "ended at a lower LL";
  return "note: the figures above are of the gradient fit (estimate.json); vorn's OUTPUT and START are of " +
         std::string(search ? "the engine's search" : "the engine's own run from its estimate") +
         ", which " + how + "\n";
}

std::string flag_warning(const FitCheck& check) {
  if (check.proper()) return "";
  return "warning: the chosen fit is flagged: " + flag_text(check.flags) + "\n";
}

ChosenFit fit_starts(const ControlFile& prepared, const std::string& input, const FitData& data,
                     const FitOptions& options, const Progress& progress, const std::string& dir) {
  if (options.starts < 1) throw ToolError("--starts: at least 1 start is needed");
  ChosenFit f;
  const std::vector<FitJob> jobs = start_jobs(input, prepared, 0, options);
  const auto t0 = std::chrono::steady_clock::now();
  f.run = fit_all(jobs, {data}, 1, {options.jobs, options.method, true}, progress);
  refuse_failed_fits(f.run, dir);
  const StartFit& winner = f.run.results[static_cast<size_t>(f.run.winner[0])];
  f.chosen = winner;
  f.model = f.run.models[0];
  if (options.method == Method::stepit) {
    f.files = f.run.winner_files[0];
    // Thresholds that the engine's search let cross give some rating a
    // negative probability: the figures are then those of the gradient
    // fitter, whose thresholds cannot cross, from the same starts and from
    // the search's estimate.
    if (winner.check.has(kDisordered)) {
      // The search's estimate joins as one more start, numbered after the others: with 10 starts
      // it is start 11. The files set above stay those of the search, which is why its winner is
      // kept in f.engine.
      std::vector<FitJob> ordered_jobs = start_jobs(input, prepared, 0, options);
      ControlFile c = prepared;
      c.start = winner.parm;
      ordered_jobs.push_back({0, options.starts + 1, control_text(c), 0});
      const StartsRun ordered = fit_all(ordered_jobs, {{data.bytes, f.model}}, 1, {options.jobs, Method::lbfgs, false});
      refuse_failed_fits(ordered, dir);
      f.engine = winner;
      f.chosen = ordered.results[static_cast<size_t>(ordered.winner[0])];
      f.model = ordered.models[0];
    }
  } else if (!data.bytes.empty() && engine_holds(prepared)) {
    const StartsRun engine = finish_by_engine(prepared, winner, data);
    refuse_failed_fits(engine, dir);
    const StartFit& e = engine.results[0];
    f.files = engine.winner_files[0];
    // All three conditions must hold for the engine's run to replace the gradient fit. An LL lower
    // by up to kSameLL still passes, so rounding alone does not part the figures from the files.
    if (e.converged && e.check.tier() <= winner.check.tier() && e.check.lik.LL >= winner.check.lik.LL - kSameLL) {
      f.chosen = e;
      f.model = engine.models[0];
    } else {
      f.engine = e;
    }
  }
  f.fit = analyse_fit(f.model, f.chosen.parm, f.chosen.converged, options.jobs);
  // The thread count is that of the first run of starts, while the seconds also cover any further
  // runs and the analysis.
  f.threads = f.run.threads;
  f.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return f;
}

ChosenFit fit_patterns(const Model& model, const PatternTable& t, const FitOptions& options, const Progress& progress) {
  // The same KDATA goes into the data and the control file, so the two describe the same number of
  // records.
  const int32_t KDATA = data_file(t).KDATA;
  const FitData data = fit_data(t, KDATA);
  const ControlFile c = prepared_control(model, t, KDATA, "data", "");
  return fit_starts(c, control_text(c), data, options, progress);
}

}  // namespace vornfit

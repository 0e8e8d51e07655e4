#include "fit_command.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>

#include "files.h"
#include "fit_record.h"
#include "labels.h"
#include "number_text.h"
#include "perturbation.h"
#include "tool_error.h"
#include "worker_threads.h"

namespace vornfit {
namespace {

// "LL -1234.57" with its sign, or "LL -inf" for a degenerate fit.
std::string ll_text(double LL) { return std::isfinite(LL) ? fixed(LL, 2) : "-inf"; }

std::string summary(const FitRun& run, const ModelFit& chosen, const Labels& labels, int threads, double seconds) {
  const FitResult& best = run.results[static_cast<size_t>(run.winner[0])];
  double lo = best.check.lik.LL, hi = best.check.lik.LL;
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
         "\nbest: start " + std::to_string(best.start) + ", LL " + ll_text(best.check.lik.LL) + ", G2 " +
         fixed(best.check.lik.G2, 6) + ", " + std::to_string(ic.parameters) + " parameters, df " + fixed(ic.df, 0) +
         ", BIC " + fixed(ic.BIC, 2) + "\n" + local_fit_lines(chosen, labels.raters) + boundary_note(chosen) +
         flag_warning(chosen.check);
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
  std::string s = "start,LL,G2,engine_G2,evaluations,converged,flags,seconds\n";
  for (const FitResult& r : results)
    s += std::to_string(r.start) + "," + shortest(r.check.lik.LL) + "," + shortest(r.check.lik.G2) + "," +
         fixed(r.engine_G2, 6) + "," + std::to_string(r.evaluations) + "," + (r.converged ? "yes" : "no") + "," +
         flag_text(r.check.flags, ";") + "," + fixed(r.seconds, 3) + "\n";
  return s;
}

std::string fit_directory(const std::string& dir, const FitOptions& options, const Progress& progress) {
  if (options.starts < 1) throw ToolError("--starts: at least 1 start is needed");
  const std::string input_path = path_in(dir, "INPUT");
  const std::string input = read_file(input_path);
  const std::string data = read_file(path_in(dir, "DATA"));
  check_writable(path_in(dir, "INPUT.best"));
  const ControlFile prepared = read_control(input_path, input);

  const std::vector<FitJob> jobs = start_jobs(input, prepared, 0, options);
  const auto t0 = std::chrono::steady_clock::now();
  const FitRun run = fit_all(jobs, data, 1, options.jobs, progress);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  refuse_failed_fits(run, dir);

  const FitFiles& best = run.winner_files[0];
  write_files(dir, {{"INPUT.best", best.input},
                    {"OUTPUT", best.output},
                    {"START", best.start},
                    {"console", best.console},
                    {"starts.csv", starts_csv(run.results)},
                    {"fit.sha256", fit_record_text(input, data)}});
  const Labels labels = read_labels(dir, prepared.NITEM, prepared.NCAT);
  return summary(run, analyse_winners(run, options.jobs)[0], labels, run.threads, seconds);
}

}  // namespace vornfit

#include "fit_command.h"

#include <algorithm>
#include <chrono>

#include "files.h"
#include "number_text.h"
#include "perturbation.h"
#include "tool_error.h"

namespace vornfit {
namespace {

std::string summary(const FitRun& run, int threads, double seconds) {
  const FitResult& best = run.results[static_cast<size_t>(run.winner[0])];
  double lo = best.G2, hi = best.G2;
  int converged = 0;
  for (const FitResult& r : run.results) {
    lo = std::min(lo, r.G2);
    hi = std::max(hi, r.G2);
    converged += r.converged ? 1 : 0;
  }
  const double n = static_cast<double>(run.results.size());
  return std::to_string(run.results.size()) + " fits on " + std::to_string(threads) + " threads in " +
         fixed(seconds, 2) + " s (" + fixed(n / seconds, 1) + " fits/s), " + std::to_string(converged) +
         " converged; G2 from " + fixed(lo, 2) + " to " + fixed(hi, 2) + "\nbest: start " +
         std::to_string(best.start) + ", G2 " + fixed(best.G2, 6) + (best.converged ? "" : " (not converged)") + "\n";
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

std::string starts_csv(const std::vector<FitResult>& results) {
  std::string s = "start,G2,evaluations,converged,seconds\n";
  for (const FitResult& r : results)
    s += std::to_string(r.start) + "," + fixed(r.G2, 6) + "," + std::to_string(r.evaluations) + "," +
         (r.converged ? "yes" : "no") + "," + fixed(r.seconds, 3) + "\n";
  return s;
}

std::string fit_directory(const std::string& dir, const FitOptions& options, const Progress& progress) {
  if (options.starts < 1) throw ToolError("--starts: at least 1 start is needed");
  const std::string input_path = path_in(dir, "INPUT");
  const std::string input = read_file(input_path);
  const std::string data = read_file(path_in(dir, "DATA"));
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
                    {"starts.csv", starts_csv(run.results)}});
  return summary(run, thread_count(options.jobs, jobs.size()), seconds);
}

}  // namespace vornfit

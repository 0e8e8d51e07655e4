#include "fit_pool.h"

#include <atomic>
#include <chrono>
#include <memory>

#include "control_file.h"
#include "gradient_fit.h"
#include "pattern_file.h"
#include "run/driver.h"
#include "state/run_state.h"
#include "tool_error.h"
#include "worker_threads.h"

namespace vornfit {
namespace {

Fitted run_engine(const FitJob& job, const std::string& data, bool keep_files) {
  if (data.empty()) {
    Fitted f;
    f.result.status = 1;
    f.result.error = std::string(kPatternFile) + ": " + kEngineCannotFit;
    return f;
  }
  auto st = std::make_unique<vorn::RunState>();
  vorn::MemoryFiles files;
  files.files["INPUT"] = job.input;
  files.files["DATA"] = data;
  const vorn::RunOutcome end = vorn::run_vorn(*st, files, nullptr);

  Fitted f;
  FitResult& r = f.result;
  r.status = end.status;
  r.error = end.error;
  if (end.status == 0) {
    r.converged = ended_converged(*st);
    r.evaluations = st->NEVAL;
    r.engine_G2 = st->GSQ;
    r.parm.assign(st->PARM + 1, st->PARM + 1 + st->NPARM);
    f.model = rating_model_of(*st);
    if (keep_files) f.files = {job.input, files.files["OUTPUT"], files.files["START"], st->io.console.bytes()};
  }
  return f;
}

Fitted run_gradient(const FitJob& job, const RatingModel& cases) {
  Fitted f;
  FitResult& r = f.result;
  r.method = Method::lbfgs;
  ControlFile c;
  try {
    c = read_control("INPUT", job.input);
  } catch (const ToolError& e) {
    r.status = 1;
    r.error = e.what();
    return f;
  }
  f.model = model_of(c, cases);
  const GradientFit g = fit_by_gradient(f.model, c.start, c.MAXEV);
  r.converged = g.converged;
  r.evaluations = g.evaluations;
  r.parm = g.parm;
  return f;
}

}  // namespace

Fitted fit_one(const FitJob& job, const FitData& data, const FitAllOptions& o) {
  using clock = std::chrono::steady_clock;
  const auto t0 = clock::now();
  Fitted f = o.method == Method::lbfgs ? run_gradient(job, data.cases) : run_engine(job, data.bytes, o.keep_files);
  FitResult& r = f.result;
  r.group = job.group;
  r.start = job.start;
  if (r.status == 0) r.check = check_fit(f.model, r.parm, r.converged);
  r.seconds = std::chrono::duration<double>(clock::now() - t0).count();
  return f;
}

bool improves(const FitResult& r, const FitResult* best) { return r.status == 0 && (!best || better(r, *best)); }

Gathering::Gathering(const std::vector<FitJob>& jobs, int groups, const FitAllOptions& options,
                     const Progress& progress)
    : left_(static_cast<size_t>(groups), 0), keep_files_(options.keep_files), progress_(progress),
      group_done_(options.group_done) {
  run_.results.resize(jobs.size());
  run_.winner.assign(static_cast<size_t>(groups), -1);
  if (keep_files_) run_.winner_files.resize(static_cast<size_t>(groups));
  run_.models.resize(static_cast<size_t>(groups));
  for (const FitJob& j : jobs) ++left_[static_cast<size_t>(j.group)];
}

void Gathering::add(size_t k, Fitted f) {
  std::lock_guard<std::mutex> lock(mu_);
  const size_t g = static_cast<size_t>(f.result.group);
  run_.results[k] = f.result;
  int& w = run_.winner[g];
  if (improves(f.result, w < 0 ? nullptr : &run_.results[static_cast<size_t>(w)])) {
    w = static_cast<int>(k);
    if (keep_files_) run_.winner_files[g] = std::move(f.files);
    run_.models[g] = std::move(f.model);
  }
  ++done_;
  if (progress_) progress_(static_cast<int>(done_), static_cast<int>(run_.results.size()));
  if (--left_[g] == 0 && group_done_) group_done_(static_cast<int>(g), run_);
}

bool Gathering::complete() {
  std::lock_guard<std::mutex> lock(mu_);
  return done_ == run_.results.size();
}

FitRun Gathering::take(int threads) {
  std::lock_guard<std::mutex> lock(mu_);
  run_.threads = threads;
  return std::move(run_);
}

int fit_on_threads(const std::vector<FitJob>& jobs, const std::vector<FitData>& data, const FitAllOptions& options,
                   int threads, const std::function<std::optional<size_t>()>& next,
                   const std::function<void(size_t, Fitted)>& fitted) {
  std::atomic<bool> stopped{false};
  // An exception on a pool thread (a progress callback may throw to stop
  // the run) leaves the remaining jobs unstarted; run_on_threads throws it
  // here.
  auto worker = [&] {
    try {
      for (std::optional<size_t> k; !stopped && (k = next());)
        fitted(*k, fit_one(jobs[*k], data[static_cast<size_t>(jobs[*k].data)], options));
    } catch (...) {
      stopped = true;
      throw;
    }
  };
  return run_on_threads(threads, worker);
}

FitRun fit_here(const std::vector<FitJob>& jobs, const std::vector<FitData>& data, int groups,
                const FitAllOptions& options, const Progress& progress) {
  Gathering gathering(jobs, groups, options, progress);
  std::atomic<size_t> counter{0};
  auto next = [&]() -> std::optional<size_t> {
    const size_t k = counter++;
    return k < jobs.size() ? std::optional<size_t>(k) : std::nullopt;
  };
  const int threads = fit_on_threads(jobs, data, options, thread_count(options.threads, jobs.size()), next,
                                     [&](size_t k, Fitted f) { gathering.add(k, std::move(f)); });
  return gathering.take(threads);
}

}  // namespace vornfit

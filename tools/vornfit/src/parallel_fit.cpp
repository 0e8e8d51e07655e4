#include "parallel_fit.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "run/driver.h"
#include "state/run_state.h"
#include "worker_threads.h"

namespace vornfit {
namespace {

struct Fitted {
  FitResult result;
  FitFiles files;
  RatingModel model;
};

Fitted fit_one(const FitJob& job, const std::string& data, bool keep_files) {
  using clock = std::chrono::steady_clock;
  const auto t0 = clock::now();
  auto st = std::make_unique<vorn::RunState>();
  vorn::MemoryFiles files;
  files.files["INPUT"] = job.input;
  files.files["DATA"] = data;
  const vorn::RunOutcome end = vorn::run_vorn(*st, files, nullptr);

  Fitted f;
  FitResult& r = f.result;
  r.group = job.group;
  r.start = job.start;
  r.status = end.status;
  r.error = end.error;
  if (end.status == 0) {
    r.converged = ended_converged(*st);
    r.evaluations = st->NEVAL;
    r.engine_G2 = st->GSQ;
    r.parm.assign(st->PARM + 1, st->PARM + 1 + st->NPARM);
    f.model = rating_model_of(*st);
    r.check = check_fit(f.model, r.parm, r.converged);
    if (keep_files) f.files = {job.input, files.files["OUTPUT"], files.files["START"], st->io.console.bytes()};
  }
  r.seconds = std::chrono::duration<double>(clock::now() - t0).count();
  return f;
}

}  // namespace

int thread_count(int requested, size_t jobs) {
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  return std::min(requested > 0 ? requested : cores, static_cast<int>(std::max<size_t>(jobs, 1)));
}

bool ended_converged(const vorn::RunState& st) { return st.NEVAL < st.MAXEV; }

bool better(const FitResult& a, const FitResult& b) {
  if (preferred(a.check, b.check)) return true;
  if (preferred(b.check, a.check)) return false;
  return a.start < b.start;
}

FitRun fit_all(const std::vector<FitJob>& jobs, const std::string& data, int groups, int threads,
               const Progress& progress) {
  return fit_all(jobs, std::vector<std::string>{data}, groups, threads, progress);
}

FitRun fit_all(const std::vector<FitJob>& jobs, const std::vector<std::string>& data, int groups, int threads,
               const Progress& progress, bool keep_files) {
  FitRun run;
  run.results.resize(jobs.size());
  run.winner.assign(static_cast<size_t>(groups), -1);
  if (keep_files) run.winner_files.resize(static_cast<size_t>(groups));
  run.models.resize(static_cast<size_t>(groups));
  std::atomic<size_t> next{0};
  std::mutex mu;
  int done = 0;

  auto worker = [&] {
    for (size_t k = next++; k < jobs.size(); k = next++) {
      Fitted f = fit_one(jobs[k], data[static_cast<size_t>(jobs[k].data)], keep_files);
      std::lock_guard<std::mutex> lock(mu);
      run.results[k] = f.result;
      int& w = run.winner[static_cast<size_t>(f.result.group)];
      if (f.result.status == 0 && (w < 0 || better(f.result, run.results[static_cast<size_t>(w)]))) {
        w = static_cast<int>(k);
        if (keep_files) run.winner_files[static_cast<size_t>(f.result.group)] = std::move(f.files);
        run.models[static_cast<size_t>(f.result.group)] = std::move(f.model);
      }
      if (progress) progress(++done, static_cast<int>(jobs.size()));
    }
  };

  run.threads = run_on_threads(thread_count(threads, jobs.size()), worker);
  return run;
}

}  // namespace vornfit

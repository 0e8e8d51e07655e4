#include "parallel/fit_pool.h"

#include <atomic>
#include <map>
#include <memory>

#include "parallel/worker_threads.h"

namespace vornfit {

bool improves(const StartFit& r, const StartFit* best) { return r.status == 0 && (!best || better(r, *best)); }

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

void Gathering::add(size_t k, StartOutput f) {
  std::lock_guard<std::mutex> lock(mu_);
  const size_t g = static_cast<size_t>(f.result.group);
  run_.results[k] = std::move(f.result);
  int& w = run_.winner[g];
  // Only a group's winner keeps its estimate: a run of millions of starts
  // holds a line of starts.csv for each of the others.
  if (improves(run_.results[k], w < 0 ? nullptr : &run_.results[static_cast<size_t>(w)])) {
    if (w >= 0) run_.results[static_cast<size_t>(w)].parm = {};
    w = static_cast<int>(k);
    if (keep_files_) run_.winner_files[g] = std::move(f.files);
    run_.models[g] = std::move(f.model);
  } else {
    run_.results[k].parm = {};
  }
  ++done_;
  if (progress_) progress_(static_cast<int>(done_), static_cast<int>(run_.results.size()));
  if (--left_[g] == 0 && group_done_) group_done_(static_cast<int>(g), run_);
}

bool Gathering::complete() {
  std::lock_guard<std::mutex> lock(mu_);
  return done_ == run_.results.size();
}

StartsRun Gathering::take(int threads) {
  std::lock_guard<std::mutex> lock(mu_);
  run_.threads = threads;
  return std::move(run_);
}

namespace {

// The data sets of one pool's jobs: fit_all's own, or made by the options'
// maker and kept while a job on them runs.
class DataSets {
 public:
  DataSets(const std::vector<FitData>& data, const DataMaker& make) : data_(data), make_(make) {}
  std::shared_ptr<const FitData> get(int d) {
    if (!make_) return {std::shared_ptr<const FitData>(), &data_[static_cast<size_t>(d)]};
    std::lock_guard<std::mutex> lock(mu_);
    std::erase_if(live_, [](const auto& e) { return e.second.expired(); });
    if (std::shared_ptr<const FitData> held = live_[d].lock()) return held;
    auto made = std::make_shared<const FitData>(make_(d));
    live_[d] = made;
    return made;
  }

 private:
  const std::vector<FitData>& data_;
  const DataMaker& make_;
  std::mutex mu_;
  std::map<int, std::weak_ptr<const FitData>> live_;
};

}  // namespace

int fit_on_threads(const std::vector<FitJob>& jobs, const std::vector<FitData>& data, const FitAllOptions& options,
                   int threads, const std::function<std::optional<size_t>()>& next,
                   const std::function<void(size_t, StartOutput)>& fitted) {
  std::atomic<bool> stopped{false};
  DataSets sets(data, options.make_data);
  // An exception on a pool thread (a progress callback may throw to stop
  // the run) leaves the remaining jobs unstarted; run_on_threads throws it
  // here.
  auto worker = [&] {
    try {
      // The next job's data are taken before the last job's are let go, so
      // that the starts of one data set, handed out one after another, find
      // it made.
      std::shared_ptr<const FitData> held;
      for (std::optional<size_t> k; !stopped && (k = next());) {
        held = sets.get(jobs[*k].data);
        fitted(*k, fit_one(jobs[*k], *held, options));
      }
    } catch (...) {
      stopped = true;
      throw;
    }
  };
  return run_on_threads(threads, worker);
}

StartsRun fit_here(const std::vector<FitJob>& jobs, const std::vector<FitData>& data, int groups,
                const FitAllOptions& options, const Progress& progress) {
  Gathering gathering(jobs, groups, options, progress);
  std::atomic<size_t> counter{0};
  auto next = [&]() -> std::optional<size_t> {
    const size_t k = counter++;
    return k < jobs.size() ? std::optional<size_t>(k) : std::nullopt;
  };
  const int threads = fit_on_threads(jobs, data, options, thread_count(options.threads, jobs.size()), next,
                                     [&](size_t k, StartOutput f) { gathering.add(k, std::move(f)); });
  return gathering.take(threads);
}

}  // namespace vornfit

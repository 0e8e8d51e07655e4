// The fits of one process: a pool of threads that each take the next job
// until there is none, and the gathering of their results into a StartsRun as
// they come in, from this process's threads or from other ranks (ranks.h).
// The gathering keeps the winner of every group by `better`, an order that
// does not depend on the order in which fits end.
#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "parallel/parallel_fit.h"

namespace vornfit {

// Whether `r` ends normally and beats `best`, the group's best so far (none
// when null).
bool improves(const StartFit& r, const StartFit* best);

class Gathering {
 public:
  Gathering(const std::vector<FitJob>& jobs, int groups, const FitAllOptions& options, const Progress& progress);

  // Records the fit of job k, from any thread: calls the progress callback
  // and, for the last job of its group, the options' group_done, one call
  // at a time. A fit that does not improve on its group's winner need not
  // carry files or model, and is kept without its estimate.
  void add(size_t k, StartOutput f);
  // Whether every job has been recorded.
  bool complete();
  StartsRun take(int threads);

 private:
  std::mutex mu_;
  StartsRun run_;
  std::vector<int> left_;  // per group: jobs not yet recorded
  size_t done_ = 0;
  bool keep_files_;
  Progress progress_;
  GroupDone group_done_;
};

// Fits jobs on `threads` threads, each taking the next job index from `next`
// until it gives none, and handing every fit to `fitted`. An exception on
// any thread stops the others taking jobs and is thrown here once all have
// returned. Returns the threads that ran.
int fit_on_threads(const std::vector<FitJob>& jobs, const std::vector<FitData>& data, const FitAllOptions& options,
                   int threads, const std::function<std::optional<size_t>()>& next,
                   const std::function<void(size_t, StartOutput)>& fitted);

// Every job on this process's threads alone.
StartsRun fit_here(const std::vector<FitJob>& jobs, const std::vector<FitData>& data, int groups,
                const FitAllOptions& options, const Progress& progress);

}  // namespace vornfit

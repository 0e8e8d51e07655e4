// Many fits side by side: each fit is one whole run of the vorn engine on
// its own run state and in-memory files (stepit), or a run of the gradient
// fitter on the model's own likelihood (lbfgs), so threads share nothing
// but the list of jobs and the table of results. Under mpirun the ranks
// share the jobs too (ranks.h). Which fit wins does not depend on the
// number of ranks or threads or on the order in which fits finish.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "data/pattern_table.h"
#include "parallel/fit_jobs.h"

namespace vornfit {

// The data of a table of patterns in the data form KDATA.
FitData fit_data(const PatternTable& t, int32_t KDATA);

// Called after every fit with the number done so far and the job count, on
// the thread that ran the fit, one call at a time. An exception it throws
// stops the run: fit_all starts no more fits and rethrows it.
using Progress = std::function<void(int done, int total)>;

// Called when every job of a group has ended, with the run so far (the
// group's results, winner and model are in it), under the same rule as
// Progress; under mpirun on the gathering rank alone.
using GroupDone = std::function<void(int group, const StartsRun& run)>;

// The threads fit_all runs: `requested`, or one per core for 0, and no more
// than there are jobs or than the calling thread's budget (worker_threads.h).
int thread_count(int requested, size_t jobs);

// The most fits one run takes: their results are held in memory together.
inline constexpr long long kMostFits = 10000000;

// The data set of index d, made when the first job on it starts and let go
// when the last one running on it ends, in place of data[d]: a run of many
// data sets (the bootstrap's replicates) then holds only those being
// fitted. It must give the same data whenever and on whichever thread or
// rank it is called.
using DataMaker = std::function<FitData(int d)>;

struct FitAllOptions {
  int threads = 0;  // 0: one per core
  Method method = Method::stepit;
  // Without it the winners' files are not kept (winner_files stays empty),
  // for runs of many groups.
  bool keep_files = true;
  GroupDone group_done = nullptr;
  DataMaker make_data = nullptr;  // null: the jobs' data are fit_all's `data`
};

// One job, by the options' method.
StartOutput fit_one(const FitJob& job, const FitData& data, const FitAllOptions& options);

// Runs every job. groups: the number of models (jobs name groups
// 0..groups-1). The gradient fitter stops at the control file's MAXEV
// evaluations, as the engine does. Under mpirun every rank calls it with
// the same jobs and returns the same run (its `threads` those of all
// ranks); progress and group_done are called on the gathering rank.
StartsRun fit_all(const std::vector<FitJob>& jobs, const std::vector<FitData>& data, int groups,
               const FitAllOptions& options, const Progress& progress = nullptr);

}  // namespace vornfit

// Many fits of the vorn engine side by side: each fit is one whole run on
// its own run state and in-memory files, so threads share nothing but the
// list of jobs and the table of results. Which fit wins does not depend on
// the number of threads or on the order in which fits finish.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fit_check.h"
#include "rating_model.h"

namespace vorn {
struct RunState;
}

namespace vornfit {

// A run ended converged exactly when it did not reach the evaluation limit:
// the objective ends the run at the evaluation that reaches it.
bool ended_converged(const vorn::RunState& st);

// One fit: the control file of one start of one model (`group`), on one of
// the data files.
struct FitJob {
  int group = 0;
  int start = 1;  // start number, from 1
  std::string input;
  int data = 0;   // index into the data files
};

// What one fit gave, from the run state at its end.
struct FitResult {
  int group = 0;
  int start = 0;
  int status = 0;     // 0: normal end; 1: the run failed with `error`
  std::string error;
  bool converged = false;  // false: stopped at the evaluation limit
  int32_t evaluations = 0;
  FitCheck check;          // the model's own likelihood and the flags
  double engine_G2 = 0;    // the objective's chi-square (expected frequencies floored), as OUTPUT prints it
  std::vector<double> parm;  // the final parameter vector, PARM(K) at index K - 1
  double seconds = 0;
};

// The files of a fit, as vorn leaves them: the control file it ran, the
// report, the saved parameters and the console bytes.
struct FitFiles {
  std::string input, output, start, console;
};

// The better of two fits of one model: the preferred one by its flags and
// likelihood (fit_check.h), then the lower start number.
bool better(const FitResult& a, const FitResult& b);

struct FitRun {
  std::vector<FitResult> results;    // in job order
  std::vector<int> winner;           // per group: index into results, -1 when no fit ended normally
  std::vector<FitFiles> winner_files;  // per group
  std::vector<RatingModel> models;   // per group: the design and data its fits share
  int threads = 0;                   // the threads that ran the fits
};

// Called after every fit with the number done so far and the job count.
using Progress = std::function<void(int done, int total)>;

// The threads fit_all runs: `requested`, or one per core for 0, and no more
// than there are jobs.
int thread_count(int requested, size_t jobs);

// Runs every job on `threads` threads (0: one per core). groups: the number
// of models (jobs name groups 0..groups-1). Without `keep_files` the winners'
// files are not kept (winner_files stays empty), for runs of many groups.
FitRun fit_all(const std::vector<FitJob>& jobs, const std::vector<std::string>& data, int groups, int threads,
               const Progress& progress = nullptr, bool keep_files = true);
// Every job on the one data file.
FitRun fit_all(const std::vector<FitJob>& jobs, const std::string& data, int groups, int threads,
               const Progress& progress = nullptr);

}  // namespace vornfit

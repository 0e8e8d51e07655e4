// Many fits side by side: each fit is one whole run of the vorn engine on
// its own run state and in-memory files (stepit), or a run of the gradient
// fitter on the model's own likelihood (lbfgs), so threads share nothing
// but the list of jobs and the table of results. Under mpirun the ranks
// share the jobs too (ranks.h). Which fit wins does not depend on the
// number of ranks or threads or on the order in which fits finish.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "estimation/fit_check.h"
#include "data/pattern_table.h"
#include "model/rating_model.h"

namespace vornfit {

// How a start is fitted: by the gradient fitter (gradient_fit.h) or by a
// whole run of the engine, whose search is the STEPIT direct search.
enum class Method { lbfgs, stepit };
const char* method_name(Method m);
std::optional<Method> parse_method(const std::string& name);

// The data of a group of fits: the data file as vorn reads it (empty when
// the engine cannot hold the cases: a missing rating, or more than its
// tables take), and the same cases as the model's patterns, without a
// design.
struct FitData {
  std::string bytes;
  RatingModel cases;
};
FitData fit_data(const PatternTable& t, int32_t KDATA);

// One fit: the control file of one start of one model (`group`), on one of
// the data sets.
struct FitJob {
  int group = 0;
  int start = 1;  // start number, from 1
  std::string input;
  int data = 0;   // index into the data sets
};

// What one fit gave, from the run state at its end.
struct FitResult {
  int group = 0;
  int start = 0;
  int status = 0;     // 0: normal end; 1: the run failed with `error`
  std::string error;
  Method method = Method::stepit;
  bool converged = false;  // false: stopped at the evaluation limit
  int32_t evaluations = 0;
  FitCheck check;          // the model's own likelihood and the flags
  double engine_G2 = 0;    // stepit: the objective's chi-square (expected frequencies floored), as OUTPUT prints it
  std::vector<double> parm;  // the final parameter vector, PARM(K) at index K - 1
  double seconds = 0;
  bool operator==(const FitResult&) const = default;
};

// The files of a stepit fit, as vorn leaves them: the control file it ran,
// the report, the saved parameters and the console bytes.
struct FitFiles {
  std::string input, output, start, console;
  bool operator==(const FitFiles&) const = default;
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
  bool operator==(const FitRun&) const = default;
};

// Called after every fit with the number done so far and the job count, on
// the thread that ran the fit, one call at a time. An exception it throws
// stops the run: fit_all starts no more fits and rethrows it.
using Progress = std::function<void(int done, int total)>;

// Called when every job of a group has ended, with the run so far (the
// group's results, winner and model are in it), under the same rule as
// Progress; under mpirun on the gathering rank alone.
using GroupDone = std::function<void(int group, const FitRun& run)>;

// The threads fit_all runs: `requested`, or one per core for 0, and no more
// than there are jobs.
int thread_count(int requested, size_t jobs);

// The most fits one run takes: their results are held in memory together.
inline constexpr long long kMostFits = 10000000;

struct FitAllOptions {
  int threads = 0;  // 0: one per core
  Method method = Method::stepit;
  // Without it the winners' files are not kept (winner_files stays empty),
  // for runs of many groups.
  bool keep_files = true;
  GroupDone group_done = nullptr;
};

// One fit, with the files and model that a run keeps of a group's winner.
struct Fitted {
  FitResult result;
  FitFiles files;     // empty unless the options keep files
  RatingModel model;  // the design and data of its group; empty when the fit failed
  bool operator==(const Fitted&) const = default;
};
Fitted fit_one(const FitJob& job, const FitData& data, const FitAllOptions& options);

// Runs every job. groups: the number of models (jobs name groups
// 0..groups-1). The gradient fitter stops at the control file's MAXEV
// evaluations, as the engine does. Under mpirun every rank calls it with
// the same jobs and returns the same run (its `threads` those of all
// ranks); progress and group_done are called on the gathering rank.
FitRun fit_all(const std::vector<FitJob>& jobs, const std::vector<FitData>& data, int groups,
               const FitAllOptions& options, const Progress& progress = nullptr);

}  // namespace vornfit

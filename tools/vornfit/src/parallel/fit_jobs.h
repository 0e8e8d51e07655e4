// The fits that run side by side (parallel_fit.h) as values: a job, what
// one job gave, the files and model a run keeps of it, and the run of many
// jobs with the winner of each group. Ranks send them to each other
// (mpi/mpi_messages.h).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "estimation/fit_check.h"
#include "model/membership.h"
#include "model/rating_model.h"

namespace vornfit {

// How a start is fitted: by the gradient fitter (gradient_fit.h) or by a
// whole run of the engine, whose search is the STEPIT direct search.
enum class Method { lbfgs, stepit };
const char* method_name(Method m);
std::optional<Method> parse_method(const std::string& name);

// The covariates of class membership of a data set's rows, and where the
// coefficients start, after the control file's start values (0 for those
// it lacks).
struct MembershipData {
  Membership membership;
  std::vector<double> coefficients;
};

// The data of a group of fits: the data file as vorn reads it (empty when
// the engine cannot hold the cases: a missing rating, or more than its
// tables take), and the same cases as the model's patterns, without a
// design; with covariates, the patterns are the rows of covariate_rows.h
// and the gradient fitter fits the membership with the rater part.
struct FitData {
  std::string bytes;
  RatingModel cases;
  std::shared_ptr<const MembershipData> membership = nullptr;
};
// One fit: the control file of one start of one model (`group`), on one of
// the data sets.
struct FitJob {
  int group = 0;
  int start = 1;  // start number, from 1
  std::string input;
  int data = 0;   // index into the data sets
};

// What one fit gave at its end.
struct StartFit {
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
  bool operator==(const StartFit&) const = default;
};

// The files of a stepit fit, as vorn leaves them: the control file it ran,
// the report, the saved parameters and the console bytes.
struct FitFiles {
  std::string input, output, start, console;
  bool operator==(const FitFiles&) const = default;
};

// The better of two fits of one model: the preferred one by its flags and
// likelihood (fit_check.h), then the lower start number.
bool better(const StartFit& a, const StartFit& b);

// The fits of a run of many jobs and the winner of each group.
struct StartsRun {
  std::vector<StartFit> results;    // in job order; only the winners keep their parm
  std::vector<int> winner;           // per group: index into results, -1 when no fit ended normally
  std::vector<FitFiles> winner_files;  // per group
  std::vector<RatingModel> models;   // per group: the design and data its fits share
  int threads = 0;                   // the threads that ran the fits
  bool operator==(const StartsRun&) const = default;
};

// One fit, with the files and model that a run keeps of a group's winner.
struct StartOutput {
  StartFit result;
  FitFiles files;     // empty unless the options keep files
  RatingModel model;  // the design and data of its group; empty when the fit failed
  bool operator==(const StartOutput&) const = default;
};
}  // namespace vornfit

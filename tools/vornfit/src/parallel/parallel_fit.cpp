/*
 * Runs single fits by either method and prepares the data they read. fit_data makes two forms of
 * one pattern table: the bytes of a data file for the engine and the cases for the gradient
 * fitter. fit_one picks the method, then labels, checks and times the result, while fit_all leaves
 * sharing out the jobs to fit_on_ranks. A fit that cannot be made comes back as a nonzero status
 * with an error text where the cause is foreseen, so other fits can go on.
 */
#include "parallel/parallel_fit.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "base/tool_error.h"
#include "estimation/gradient_fit.h"
#include "parallel/ranks.h"
#include "parallel/worker_threads.h"
#include "run/engine.h"
#include "store/control_file.h"
#include "store/directory_files.h"
#include "store/pattern_file.h"

namespace vornfit {
namespace {

StartOutput run_engine(const FitJob& job, const std::string& data, bool keep_files) {
  // fit_data leaves the bytes empty when the engine cannot hold the table, so this becomes a
  // failed fit without starting the engine.
  if (data.empty()) {
    StartOutput f;
    f.result.status = 1;
    f.result.error = std::string("the data: ") + kEngineCannotFit;  // in memory: no file to name
    return f;
  }
  vorn::EngineRun end = vorn::run_engine({{kControlFile, job.input}, {kDataFile, data}});

  StartOutput f;
  StartFit& r = f.result;
  r.status = end.status;
  r.error = end.error;
  // A failed run returns its status and error alone, without estimate, model or files.
  if (end.status == 0) {
    r.converged = end.converged;
    r.evaluations = end.evaluations;
    r.engine_G2 = end.G2;
    r.parm = end.parm;
    // Built while `end` is still whole: the lines below move its files out.
    f.model = rating_model_of(end);
    if (keep_files)
      f.files = {job.input, std::move(end.files[kReportFile]), std::move(end.files[kStartFile]), std::move(end.console)};
  }
  return f;
}

StartOutput run_gradient(const FitJob& job, const RatingModel& cases, const MembershipData* membership) {
  StartOutput f;
  StartFit& r = f.result;
  r.method = Method::lbfgs;
  ControlFile c;
  // Only a ToolError from reading the control file or building the model becomes a failed fit;
  // other exceptions leave the function.
  try {
    c = read_control("INPUT", job.input);
    f.model = model_of(c, cases);
  } catch (const ToolError& e) {
    r.status = 1;
    r.error = e.what();
    return f;
  }
  // The membership coefficients follow the control file's start values, so the fitter gets one
  // vector with the model's own parameters first.
  if (membership) c.start.insert(c.start.end(), membership->coefficients.begin(), membership->coefficients.end());
  const GradientEstimate g =
      fit_by_gradient(f.model, c.start, c.MAXEV, membership ? &membership->membership : nullptr);
  r.converged = g.converged;
  r.evaluations = g.evaluations;
  r.parm = g.parm;
  return f;
}

}  // namespace

StartOutput fit_one(const FitJob& job, const FitData& data, const FitAllOptions& o) {
  using clock = std::chrono::steady_clock;
  const auto t0 = clock::now();
  const MembershipData* membership = data.membership.get();
  // The engine has no covariates: their fits are the gradient fitter's alone.
  StartOutput f = o.method == Method::lbfgs || membership ? run_gradient(job, data.cases, membership)
                                                          : run_engine(job, data.bytes, o.keep_files);
  StartFit& r = f.result;
  // Set for failed fits too, because the gathering sorts results by group.
  r.group = job.group;
  r.start = job.start;
  // A failed fit has no estimate to check. The time taken below includes this check.
  if (r.status == 0)
    r.check = membership ? check_membership_fit(f.model, membership->membership, r.parm, r.converged)
                         : check_fit(f.model, r.parm, r.converged);
  r.seconds = std::chrono::duration<double>(clock::now() - t0).count();
  return f;
}

int thread_count(int requested, size_t jobs) {
  // A request of 0 or less means one thread per core, and the budget caps either. With 8
  // requested, a budget of 4 and 3 jobs, `asked` is 4 and the result 3; no jobs still give 1. The
  // job count is cut down to `asked` before the cast, so a huge count cannot overflow an int.
  const int asked = std::min(requested > 0 ? requested : cores(), thread_budget());
  return std::min(asked, static_cast<int>(std::min<size_t>(std::max<size_t>(jobs, 1), static_cast<size_t>(asked))));
}

FitData fit_data(const PatternTable& t, int32_t KDATA) {
  // The patterns in the order the engine reads them from the data file (the
  // full table's order is the patterns' own), so that both methods sum the
  // likelihood alike.
  PatternTable ordered = t;
  if (KDATA != 1) {
    // Sorts indices rather than the patterns, so that each frequency moves with its pattern:
    // patterns C, A, B give the order 1, 2, 0. The copying below reads from `t`, as `ordered` is
    // being overwritten.
    std::vector<size_t> order(t.patterns.size());
    for (size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return t.patterns[a] < t.patterns[b]; });
    for (size_t k = 0; k < order.size(); ++k) {
      ordered.patterns[k] = t.patterns[order[k]];
      ordered.freq[k] = t.freq[order[k]];
    }
  }
  RatingModel cases = cases_of(ordered);
  // The bytes are made from `t`, not from the sorted copy. When they stay empty, the gradient
  // fitter can still use the cases.
  std::string bytes = engine_holds(t) ? data_file(t, KDATA).bytes : std::string();
  return {std::move(bytes), std::move(cases)};
}

StartsRun fit_all(const std::vector<FitJob>& jobs, const std::vector<FitData>& data, int groups,
               const FitAllOptions& options, const Progress& progress) {
  return fit_on_ranks(jobs, data, groups, options, progress);
}

}  // namespace vornfit

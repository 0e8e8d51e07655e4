/*
 * Turns pattern tables into the data of fits and ranks the results. Each table becomes one
 * FitData, with the bytes of the engine's data file and the rating model built from the same
 * patterns; fit_all passes these with the jobs to fit_on_ranks. Two results are compared by their
 * checks and start numbers alone, so the order in which they finish has no say.
 */
#include "parallel_fit.h"

#include <algorithm>
#include <thread>

#include "pattern_file.h"
#include "ranks.h"
#include "state/run_state.h"

namespace vornfit {

int thread_count(int requested, size_t jobs) {
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  return std::min(requested > 0 ? requested : cores, static_cast<int>(std::max<size_t>(jobs, 1)));
}

bool ended_converged(const vorn::RunState& st) { return st.NEVAL < st.MAXEV; }

bool better(const FitResult& a, const FitResult& b) {
  // Asked both ways round: when neither fit is preferred they tie, and the lower start number
  // decides.
  if (preferred(a.check, b.check)) return true;
  if (preferred(b.check, a.check)) return false;
  return a.start < b.start;
}

const char* method_name(Method m) { return m == Method::lbfgs ? "lbfgs" : "stepit"; }

std::optional<Method> parse_method(const std::string& name) {
  for (Method m : {Method::lbfgs, Method::stepit})
    if (name == method_name(m)) return m;
  return std::nullopt;
}

FitData fit_data(const PatternTable& t, int32_t KDATA) {
  // The patterns in the order the engine reads them from the data file (the
  // full table's order is the patterns' own), so that both methods sum the
  // likelihood alike.
  PatternTable ordered = t;
  if (KDATA != 1) {
    std::vector<size_t> order(t.patterns.size());
    for (size_t k = 0; k < order.size(); ++k) order[k] = k;
    // Positions are sorted, not patterns, so that each frequency can follow its pattern. Comparing
    // from item 1 on gives the full table's order: (1,2) before (2,1).
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return t.patterns[a] < t.patterns[b]; });
    for (size_t k = 0; k < order.size(); ++k) {
      ordered.patterns[k] = t.patterns[order[k]];
      ordered.freq[k] = t.freq[order[k]];
    }
  }
  RatingModel cases = cases_of(ordered);
  std::string bytes = engine_holds(t) ? data_file(t, KDATA).bytes : std::string();
  return {std::move(bytes), std::move(cases)};
}

FitRun fit_all(const std::vector<FitJob>& jobs, const std::vector<FitData>& data, int groups,
               const FitAllOptions& options, const Progress& progress) {
  return fit_on_ranks(jobs, data, groups, options, progress);
}

}  // namespace vornfit
